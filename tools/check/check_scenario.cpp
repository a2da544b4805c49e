// The scenario check reads each file with the engine's own lexer (which tells what it drops),
// keeps the statements with their places, and then looks at them three ways: one statement at
// a time (commands, arguments, expressions, texts), along the paths the story can take from
// the first statement of "start" (what no path reaches, what the first advance does), and
// across files (the labels a "load" jumps to).
#include "check_scenario.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

#include "core/diagnostics.h"
#include "core/engine_context.h"
#include "presentation/text_box.h"
#include "resources/archive.h"
#include "script/containers.h"
#include "script/evaluator.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/text_buffer.h"
#include "script/text_expansion.h"
#include "utf8_text.h"

namespace {

// The form findings use for a file. The names in check_->files stay bare, so findFile wants
// "start" and not "ta/start".
std::string scenarioPath(const std::string& name) { return "ta/" + name; }

// Keeps a quoted piece short and on one line: a text over 60 bytes is cut to 57 plus three dots,
// and line breaks and tabs become blanks, since a text block may span lines and a report line must
// not.
std::string quote(const std::string& text) {
  std::string cut = text.size() > 60 ? text.substr(0, 57) + "..." : text;
  for (char& c : cut) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return "\"" + cut + "\"";
}

// The file is a pointer to a string that has to outlive the Place. Whatever is kept for later,
// such as a LoadTarget or a ResourceUse, is therefore given the string itself and not the Place.
struct Place {
  const std::string* file;
  int line, column;
};

// What the lexer's callback needs besides its own arguments: the lexer reports a line and a
// column, and the file they belong to comes from here.
struct FileSink {
  CheckReport* report;
  std::string file;
};

// The wording for a lexer finding that comes without a message of its own.
const char* lexerSummary(int code) {
  switch (code) {
    case DiagTextCut:
      return "the text block is longer than 511 bytes; the rest is dropped";
    case DiagNameCut:
      return "longer than 127 bytes; the rest is dropped";
    case DiagChoiceNoComma:
      return "a choice line without a comma is discarded";
    case DiagChoiceBang:
      return "\"!\" ends the choice block here; this line is discarded";
    case DiagChoiceNoLabel:
      return "a choice line without a label after its comma is discarded";
    case DiagCommentInText:
      return "\";\" starts a comment inside the text block; the rest of the line is dropped";
    case DiagStrayText:
      return "text outside any block is ignored";
    case DiagTextUnclosed:
      return "the text block has no period; it runs to the end of the file";
    case DiagBlockMarkInText:
      return "this line is inside an unfinished text block (a period is missing before it)";
    case DiagQuoteUnclosed:
      return "the quoted text is not closed on its line and is dropped";
    default:
      return "the text here is dropped";
  }
}

// The data pointer is the FileSink on the stack of readFile, so it is good just while that one
// file is being loaded.
void receiveLexerFinding(void* data, int code, int line, int column, const char* message) {
  auto* sink = static_cast<FileSink*>(data);
  addFinding(sink->report, code, sink->file, line, column, message ? message : lexerSummary(code));
}

// Holds the state of one check. readFile turns a file into statements and labels, checkFile looks
// at them one by one and reads further files as loads name them, and the walks at the end follow
// the story through successors. The file list grows while checking, so code that may read a file
// must keep indexes or copies, not references into the list.
class Checker {
 public:
  explicit Checker(ScenarioCheck* check) : check_(check), context_(check->context) {}

  // Returns false just when "start" cannot be read. Nothing else is checked then, because the
  // walks begin at its first statement.
  bool run() {
    if (readFile("start") < 0) {
      addFinding(check_->report, DiagNoScenario, "ta", 0, 0,
                 "the scenario archive has no file \"start\", where every story begins");
      return false;
    }
    // Files are appended as loads name them, so this also checks those.
    for (size_t f = 0; f < check_->files.size(); ++f) checkFile(static_cast<int>(f));
    // These passes have to follow the loop: the first goes through the loads it collected, and the
    // two walks follow a load into another file, which they find just when it has been read.
    checkLoadLabels();
    checkReachability();
    checkFirstAdvance();
    return true;
  }

 private:
  ScenarioCheck* check_;
  ScriptContext* context_;
  // The text box that checkFit measures against. It follows the textbox statements in the order
  // the files are checked, not along the paths of the story, and carries over from one file to the
  // next.
  TextBoxRect rect_ = kDefaultTextBoxRect;
  // A load that names a label, kept until all files are read. "file" is the bare name of the
  // loaded file, while "from" is the path of the file the load stands in, where the finding goes.
  struct LoadTarget {
    std::string file, label;
    std::string from;
    int line, column;
  };
  std::vector<LoadTarget> loads_;

  CheckReport* report() { return check_->report; }

  void add(int code, const Place& place, const std::string& message) {
    addFinding(report(), code, *place.file, place.line, place.column, message);
  }

  // Gives the index or -1. Files are appended and not removed, so an index stays good while the
  // list grows.
  int findFile(const std::string& name) const {
    for (size_t f = 0; f < check_->files.size(); ++f) {
      if (check_->files[f].name == name) return static_cast<int>(f);
    }
    return -1;
  }

  // Reads the file with the engine's lexer into a new ScenarioFile; -1 when it is missing.
  int readFile(const std::string& name) {
    // A file already read is not read again. So two files that load each other come to an end, and
    // indexes and lexer findings are not doubled.
    int known = findFile(name);
    if (known >= 0) return known;
    FileSink sink{report(), scenarioPath(name)};
    DiagnosticSink lexerSink{receiveLexerFinding, &sink};
    // The lexer leaves its result in the statement lists of the context, which the next file read
    // uses as well. The loop below therefore copies names, arguments and places out.
    if (loadScenarioFileObserved(context_, name.c_str(), &lexerSink) == 1) return -1;
    ScenarioFile file;
    file.name = name;
    int count = stringListCount(context_->statementNames);
    // Inside a choice block a statement's name is the label the choice jumps to, so being in a
    // block is decided before the name is compared with "*t". The names "*ss", "yes", "no", "*se"
    // become a choice start, two choices and a choice end.
    bool inBlock = false;
    for (int i = 0; i < count; ++i) {
      ScenarioStatement statement;
      statement.name = stringListGet(context_->statementNames, i);
      statement.argument = stringListGet(context_->statementArguments, i);
      // Zero stands for an unknown place, as in Finding, and placeInArgument relies on that.
      statement.line = statement.column = 0;
      statementLocation(context_, i, &statement.line, &statement.column);
      if (!inBlock && statement.name == "*ss") {
        statement.kind = KindChoiceStart;
        inBlock = true;
      } else if (inBlock) {
        statement.kind = statement.name == "*se" ? KindChoiceEnd : KindChoice;
        inBlock = statement.kind != KindChoiceEnd;
      } else {
        statement.kind = statement.name == "*t" ? KindText : KindCommand;
      }
      file.statements.push_back(std::move(statement));
    }
    // Has to happen before another file is loaded, since keepLabels asks the context about the
    // file it read last.
    keepLabels(&file);
    check_->files.push_back(std::move(file));
    return static_cast<int>(check_->files.size()) - 1;
  }

  // Keeps the labels of the file just read, as the lexer resolved them, and reports each
  // definition that replaces an earlier one.
  void keepLabels(ScenarioFile* file) {
    std::string path = scenarioPath(file->name);
    std::map<std::string, int> earlier;  // the definition read last of each label
    for (size_t i = 0; i < file->statements.size(); ++i) {
      const ScenarioStatement& statement = file->statements[i];
      if (!definesLabel(statement.name.c_str())) continue;
      auto before = earlier.find(statement.argument);
      if (before != earlier.end()) {
        int line = file->statements[static_cast<size_t>(before->second)].line;
        addFinding(report(), DiagDuplicateLabel, path, statement.line, statement.column,
                   "label " + quote(statement.argument) + " is defined again (first on line " +
                       std::to_string(line) + "); jumps go to this one");
      }
      earlier[statement.argument] = static_cast<int>(i);
      // The index found here is used as it stands for the statement half of a Node. A label
      // without one stays out of the map, so labelDefined and the walks treat it as undefined.
      int target = labelStatement(context_, statement.argument.c_str());
      if (target >= 0) file->labels[statement.argument] = target;
    }
  }

  // ---- one statement at a time ----

  void checkFile(int f) {
    std::string path = scenarioPath(check_->files[static_cast<size_t>(f)].name);
    // Copied: reading another file (a load) may grow the list of files.
    std::vector<ScenarioStatement> statements = check_->files[static_cast<size_t>(f)].statements;
    for (const ScenarioStatement& statement : statements) {
      Place place{&path, statement.line, statement.column};
      switch (statement.kind) {
        case KindText:
          checkText(f, statement, place);
          break;
        case KindCommand:
          checkCommand(f, statement, place);
          break;
        case KindChoice:
          checkChoice(f, statement, place);
          break;
        // The marks that open and close a choice block carry nothing to check; the choices between
        // them have their own case.
        default:
          break;
      }
    }
  }

  bool declared(const std::string& name) {
    return dictionaryFind(context_->variables, name.c_str(), true) != nullptr;
  }

  bool isGlobal(const std::string& name) {
    for (int i = 0; i < stringListCount(context_->globalVariableNames); ++i) {
      if (name == stringListGet(context_->globalVariableNames, i)) return true;
    }
    return false;
  }

  std::vector<std::string> variableNames() {
    std::vector<std::string> names;
    for (StringList* list : {context_->globalVariableNames, context_->localVariableNames}) {
      for (int i = 0; i < stringListCount(list); ++i) names.emplace_back(stringListGet(list, i));
    }
    return names;
  }

  std::vector<std::string> commandNames() {
    // The words an author writes after "#": the command table's, less the names of blocks,
    // and the word that defines a label.
    std::vector<std::string> names;
    for (const CommandWord& word : kCommandWords) {
      if (word.name[0] != '*') names.emplace_back(word.name);
    }
    names.emplace_back(kLabelWord);
    const LayerDefinitions* layers = context_->layerDefinitions;
    for (int i = 0; i < layerCount(layers); ++i) names.emplace_back(layerName(layers, i));
    return names;
  }

  bool labelDefined(int f, const std::string& label) const {
    const auto& labels = check_->files[static_cast<size_t>(f)].labels;
    return labels.find(label) != labels.end();
  }

  // Returns an empty string when no candidate is near enough, so callers can append the result
  // without a test.
  std::string didYouMean(const std::string& name, const std::vector<std::string>& candidates) {
    std::string nearest = nearestName(name, candidates);
    return nearest.empty() ? "" : "; did you mean " + quote(nearest) + "?";
  }

  std::vector<std::string> labelNames(int f) const {
    std::vector<std::string> names;
    for (const auto& entry : check_->files[static_cast<size_t>(f)].labels) {
      names.push_back(entry.first);
    }
    return names;
  }

  // Looks in the labels of file f alone, because these jumps stay within their file; place must
  // lie in that same file, as the message names it. "what" opens the message: "jamp jumps" gives a
  // sentence such as: jamp jumps to label "end", which ta/start does not define. An empty label
  // gets the shorter message.
  void checkLabel(int f, const std::string& label, const Place& place, const char* what) {
    if (labelDefined(f, label)) return;
    std::string message = label.empty()
                              ? std::string(what) + " names no label"
                              : std::string(what) + " to label " + quote(label) +
                                    ", which " + *place.file + " does not define" +
                                    didYouMean(label, labelNames(f));
    add(DiagUndefinedLabel, place, message);
  }

  // Reports what the diagnosis finds in the expression; wantInteger for conditions and
  // assignments, where a quoted text never counts.
  void checkExpression(const std::string& text, const Place& place, const char* role,
                       bool wantInteger, const std::string& written = "") {
    ExpressionDiagnosis diagnosis;
    diagnoseExpression(context_, text.c_str(), static_cast<int>(text.size()), &diagnosis);
    // The part the diagnosis points at, which the message about an unknown name quotes instead of
    // the whole expression.
    std::string part = text.substr(static_cast<size_t>(diagnosis.offset),
                                   static_cast<size_t>(diagnosis.length));
    // The finding shows the text as the author wrote it. For a placeholder the expression lies
    // between dollar signs, so the caller passes "written" with the signs put back.
    std::string shown = quote(written.empty() ? text : written);
    std::string in = std::string(" in the ") + role + " " + shown;
    std::string the = "the " + std::string(role) + " " + shown;
    // Unpaired parentheses and a dangling operator still give a value, but surely not the
    // one meant, so they count as faults before anything else.
    if (diagnosis.unbalanced) {
      add(DiagInvalidExpression, place,
          "the parentheses" + in + " do not pair up; the unpaired ones are dropped");
      return;
    }
    // Asked just when the expression has an integer value; with another verdict the switch below
    // gives the more exact message.
    if (diagnosis.emptyOperand && diagnosis.verdict == VerdictInteger) {
      add(DiagInvalidExpression, place,
          "an operator" + in + " has nothing on one side, which reads as 0");
      return;
    }
    // One expression gives at most one finding: each faulty verdict returns, and just those with a
    // usable value go on to the test after the switch.
    switch (diagnosis.verdict) {
      case VerdictUnknownName: {
        std::string message = quote(part) + in + " is not a declared variable";
        // A blank counts as part of the name, so the name may be right apart from it. The advice
        // about blanks then takes the place of a suggestion.
        if (diagnosis.blankInName) {
          message += " (blanks count here: write the condition without them)";
        } else {
          message += didYouMean(part, variableNames());
        }
        add(DiagUndeclaredVariable, place, message);
        return;
      }
      case VerdictMalformed:
        add(DiagInvalidExpression, place,
            the + " never has a value: its operands and operators do not alternate");
        return;
      case VerdictStringOperand:
        add(DiagInvalidExpression, place, the + " never has a value: a quoted text cannot be an operand");
        return;
      case VerdictLoneOperand:
        add(DiagInvalidExpression, place,
            the + " never has a value: parentheses need an operator inside; drop them");
        return;
      case VerdictTooComplex:
        add(DiagInvalidExpression, place,
            "the " + std::string(role) + " is too deeply nested to have a value");
        return;
      case VerdictString:
        // A quoted text is a good value for a placeholder, which shows it, but not where a number
        // is needed.
        if (wantInteger) {
          add(DiagInvalidExpression, place,
              the + " is a quoted text, which never counts as a number");
          return;
        }
        break;
      default:
        break;
    }
    // The expression does have a value at this point, so this is reported as suspect and not as
    // invalid.
    if (diagnosis.afterCall) {
      add(DiagSuspectExpression, place,
          "nothing after the call of rand" + in + " is evaluated");
    }
  }

  // Where the byte at offset of the statement's argument stands in the file.
  static Place placeInArgument(const ScenarioStatement& statement, const Place& place,
                               size_t offset) {
    // Without a known line there is nothing to count from, so the place is handed back unchanged.
    if (statement.line == 0) return place;
    // Just the place of the command itself is known, not where its argument begins, so findings
    // about a command's argument point at the command.
    if (statement.kind == KindCommand) return place;
    const std::string& text = statement.argument;
    int line = statement.line;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    // A text block starts right after its "@"; a choice's text where the statement is.
    int first = statement.kind == KindText ? statement.column + 1 : statement.column;
    // lineStart is still 0 just when no line break came before offset, and then the statement's
    // own column counts. In the example above, offset 1 is the "b" at column 2 + 1 = 3. Columns
    // are counted in bytes.
    int column = lineStart == 0 ? first + static_cast<int>(offset)
                                : static_cast<int>(offset - lineStart) + 1;
    return Place{place.file, line, column};
  }

  void checkUtf8(const ScenarioStatement& statement, const std::string& text, size_t base,
                 const Place& place, const char* what) {
    // Reports the first bad byte and no further ones. Its position counts from the start of text,
    // so base, the offset of text within the argument, is added before the place is worked out.
    int bad = firstInvalidUtf8(text);
    if (bad < 0) return;
    add(DiagInvalidUtf8, placeInArgument(statement, place, base + static_cast<size_t>(bad)),
        std::string("the ") + what + " holds bytes that are not UTF-8; they show as garbage");
  }

  // Carries the checker and the statement through the data pointer of walkPlaceholders, whose
  // callback is a static function. The pointers need to last for that one walk.
  struct PlaceholderVisit {
    Checker* checker;
    const ScenarioStatement* statement;
    const Place* place;
  };

  static void visitPlaceholder(void* data, char marker, const char* content, int offset) {
    auto* visit = static_cast<PlaceholderVisit*>(data);
    // One more than offset steps over the opening marker, so the finding points at the content.
    Place at =
        placeInArgument(*visit->statement, *visit->place, static_cast<size_t>(offset) + 1);
    // Between dollar signs stands an expression, whose value may be a number or a text; with the
    // other marker the content has to be one of the fixed names.
    if (marker == '$') {
      visit->checker->checkExpression(content, at, "placeholder", false,
                                      "$" + std::string(content) + "$");
    } else if (!isPlaceholderName(content)) {
      visit->checker->add(DiagUnknownPlaceholder, at,
                          "\"%" + std::string(content) +
                              "%\" is no name the engine fills in (chapter, year, month, day, "
                              "hour, minute, second); it shows nothing");
    }
  }

  void checkPlaceholders(const ScenarioStatement& statement, const Place& place) {
    // Serves text blocks and the chapter command alike. For a chapter the findings stay at the
    // command, because placeInArgument does not look into a command's argument.
    PlaceholderVisit visit{this, &statement, &place};
    walkPlaceholders(statement.argument.c_str(), context_->scratch, nullptr, visitPlaceholder,
                     &visit);
  }

  void checkText(int /*f*/, const ScenarioStatement& statement, const Place& place) {
    checkUtf8(statement, statement.argument, 0, place, "text");
    checkPlaceholders(statement, place);
    checkFit(statement, place);
  }

  // The engine sets the expanded message into the text box line by line and draws the lines
  // whose top lies inside the box; the others are never seen.
  void checkFit(const ScenarioStatement& statement, const Place& place) {
    TTF_Font* font = check_->font;
    // Without a font or a box width nothing can be measured. A textbox with wrong arguments sets
    // rect_ to zeros, so it is reported once and the messages after it are not each called too
    // long.
    if (!font || rect_.width <= 0) return;
    TextBuffer* expanded = createTextBuffer();
    if (!expanded) return;
    // Expanded with the values the context holds during the check, which runs no statements. A
    // placeholder whose value is longer in play can take more lines than are counted here.
    expandText(context_, expanded, statement.argument.c_str());
    int lines = 0;
    const char* p = textBufferData(expanded);
    while (*p) {
      TextLine line = nextTextLine(font, p, rect_.width);
      // A negative advance ends the count with the lines found so far. Otherwise p moves on by the
      // advance, and a line that holds no bytes is stepped over without being counted.
      if (line.advance < 0) break;
      if (line.bytes > 0) ++lines;
      p += line.advance;
    }
    // Freed ahead of the returns below, so that none of them leaves the buffer behind. p points
    // into it and must not be used after this.
    destroyTextBuffer(expanded);
    int lineHeight = TTF_FontHeight(font);
    if (lineHeight <= 0 || rect_.height < 0) return;
    int shown = shownLineCount(rect_.height, lineHeight);
    if (lines > shown) {
      add(DiagMessageOverflow, place,
          "the message takes " + std::to_string(lines) + " lines, but its text box (" +
              std::to_string(rect_.width) + "x" + std::to_string(rect_.height) + ") shows " +
              std::to_string(shown) + "; the rest is never seen");
    }
  }

  void checkChoice(int f, const ScenarioStatement& statement, const Place& place) {
    const std::string& argument = statement.argument;
    // A choice may begin with a condition. If the split finds a rest, the head is the condition
    // and the text follows the separator: with "a=1" as the head, headLength is 3 and the text
    // starts at offset 4. Without a rest the whole argument is the text and textStart stays 0.
    ArgumentSplit parts = splitChoiceText(argument.c_str());
    size_t textStart = 0;
    if (parts.rest) {
      checkExpression(argument.substr(0, static_cast<size_t>(parts.headLength)), place,
                      "choice condition", true);
      textStart = static_cast<size_t>(parts.headLength) + 1;
    }
    checkUtf8(statement, argument.substr(textStart), textStart, place, "choice text");
    // For a choice the name of the statement is the label it jumps to, as readFile stored it.
    checkLabel(f, statement.name, place, "the choice jumps");
  }

  void checkCommand(int f, const ScenarioStatement& statement, const Place& place) {
    const std::string& name = statement.name;
    const std::string& argument = statement.argument;
    DictionaryEntry* entry = dictionaryFind(context_->commands, name.c_str(), true);
    if (!entry) {
      // A word that defines a label is no fault although it has no entry among the commands;
      // keepLabels has already dealt with it.
      if (!definesLabel(name.c_str())) {
        add(DiagUnknownCommand, place,
            "unknown command " + quote(name) + didYouMean(name, commandNames()));
      }
      return;
    }
    switch (entryNumber(entry)) {
      case CommandVariable:
        checkAssignment(argument, place);
        break;
      case CommandIfjamp: {
        // The part before the split is the condition and the rest is the label. A missing rest is
        // passed on as an empty label, which checkLabel reports as naming none.
        ArgumentSplit parts = splitIfjampArgument(argument.c_str());
        checkExpression(argument.substr(0, static_cast<size_t>(parts.headLength)), place,
                        "condition", true);
        checkLabel(f, parts.rest ? parts.rest : "", place, "ifjamp jumps");
        break;
      }
      case CommandJamp:
        checkLabel(f, argument, place, "jamp jumps");
        break;
      case CommandLoad:
        checkLoad(argument, place);
        break;
      case CommandTextbox:
        checkTextbox(argument, place);
        break;
      case CommandMask:
      case CommandTrans:
        // The comparison is exact, so other letter case or a stray blank is reported too.
        if (argument != "on" && argument != "off") {
          add(DiagOnOffArgument, place,
              quote(name) + " takes \"on\" or \"off\"; " + quote(argument) + " counts as off");
        }
        break;
      case CommandTitle:
        checkUtf8(statement, argument, 0, place, "caption");
        break;
      case CommandChapter:
        checkUtf8(statement, argument, 0, place, "chapter name");
        checkPlaceholders(statement, place);
        break;
      case CommandLayer:
        // Layers, music and sounds are just collected here. Whether an archive has them is not
        // looked up in this class; the list is left in check_->resources.
        useResource(EngineSlotImageArchive, argument, place);
        break;
      case CommandMusic:
        useResource(EngineSlotMusicArchive, argument, place);
        break;
      case CommandSound:
        useResource(EngineSlotSoundArchive, argument, place);
        break;
      default:
        break;
    }
  }

  void useResource(int slot, const std::string& name, const Place& place) {
    if (name.empty()) return;  // clears the layer or stops the sound
    // Keeps the first use of each name, so a picture used by ten statements is listed once, with
    // the place met first. The slot is compared as well: one name used for music and for a sound
    // makes two entries.
    for (const ResourceUse& use : check_->resources) {
      if (use.archiveSlot == slot && use.name == name) return;
    }
    check_->resources.push_back(ResourceUse{slot, name, *place.file, place.line, place.column});
  }

  void checkAssignment(const std::string& argument, const Place& place) {
    // Splits at the first operator character: "a=b+2" gives the name "a", the operator "=" and the
    // expression "b+2". The tests that follow go from left to right and stop at the first fault,
    // so a statement gets one finding about its form.
    size_t end = 0;
    while (end < argument.size() && !isOperatorCharacter(argument[end])) ++end;
    if (end == argument.size()) {
      add(DiagAssignmentIgnored, place,
          "\"variable " + argument + "\" has no operator (=, + or -) and changes nothing");
      return;
    }
    std::string name = argument.substr(0, end);
    char op = argument[end];
    // With "a=" end + 1 equals the size, which substr allows; it gives an empty string, and that
    // is reported further down.
    std::string expression = argument.substr(end + 1);
    if (name.empty()) {
      add(DiagAssignmentIgnored, place, "\"variable " + argument + "\" names no variable");
      return;
    }
    if (!declared(name)) {
      add(DiagUndeclaredVariable, place,
          quote(name) + " is not a declared variable, so the statement changes nothing" +
              didYouMean(name, variableNames()));
      return;
    }
    // The scan stops at any operator character, including those that mean something in an
    // expression but do not assign.
    if (op != '=' && op != '+' && op != '-') {
      add(DiagAssignmentIgnored, place,
          std::string("the operator \"") + op + "\" after " + quote(name) +
              " changes nothing; use =, + or -");
      return;
    }
    if (expression.empty()) {
      add(DiagAssignmentIgnored, place, "nothing follows \"" + name + op + "\"");
      return;
    }
    checkExpression(expression, place, "expression", true);
  }

  // A load's file name and label as the engine reads them (names without quotes stay names):
  // the number of names (1 or 2), or 0 when the load names no file and does nothing.
  int loadNames(const std::string& argument, std::string names[2]) {
    // The vector owns the values and frees them when it is destroyed, so the names are copied into
    // strings first.
    PtrVector* values = createPtrVector(destroyValue);
    if (!values) return 0;
    splitLiteralArguments(context_, values, argument.c_str());
    int count = ptrVectorCount(values);
    // Anything but one or two texts makes the result 0. The loop stops at the first value that is
    // no text, so names[0] may be filled although 0 is returned: callers have to go by the count.
    bool strings = count == 1 || count == 2;
    for (int i = 0; strings && i < count; ++i) {
      const auto* value = static_cast<const ScriptValue*>(ptrVectorGet(values, i));
      strings = value->kind == ValueString;
      if (strings) names[i] = textBufferData(value->text);
    }
    destroyPtrVector(values);
    return strings ? count : 0;
  }

  // A load's arguments as the engine reads them: names without quotes stay names.
  void checkLoad(const std::string& argument, const Place& place) {
    std::string names[2];
    int count = loadNames(argument, names);
    bool strings = count > 0;
    if (!strings) {
      add(DiagLoadArguments, place,
          "\"load " + argument + "\" needs a file name, or a file name and a label; it does "
                                 "nothing");
      return;
    }
    // Asked before reading, so that a missing file is reported at the load that names it.
    if (archiveFindEntry(context_->archive, names[0].c_str()) < 0) {
      add(DiagMissingScenario, place,
          "load of " + quote(names[0]) + ", which the scenario archive does not have");
      return;
    }
    // Reading appends the file, and the loop in run comes to it later. It also replaces the
    // statement lists in the context and may move check_->files, which is why checkFile works on
    // its own copy of the statements.
    if (readFile(names[0]) < 0) return;
    // A load without a label begins at the first statement of the file, so there is nothing to
    // look up later.
    if (count == 2) loads_.push_back(LoadTarget{names[0], names[1], *place.file, place.line,
                                                 place.column});
  }

  void checkTextbox(const std::string& argument, const Place& place) {
    PtrVector* values = createPtrVector(destroyValue);
    if (!values) return;
    splitArguments(context_, values, argument.c_str(), 0);
    static const int kinds[] = {ValueInteger, ValueInteger, ValueInteger, ValueInteger};
    // Exactly four values are wanted, all of them integers; the lambda reads their numbers without
    // looking at the kind again.
    if (argumentsMatch(values, 4, kinds)) {
      auto number = [values](int i) {
        return static_cast<const ScriptValue*>(ptrVectorGet(values, i))->number;
      };
      rect_ = TextBoxRect{number(0), number(1), number(2), number(3)};
    } else {
      add(DiagTextboxArguments, place,
          "\"textbox " + argument +
              "\" needs four integers (x, y, width, height); the text box shrinks to nothing");
      // Does to the check what the message says of the game: the box has no size until another
      // textbox statement sets one.
      rect_ = TextBoxRect{0, 0, 0, 0};
    }
    destroyPtrVector(values);
  }

  void checkLoadLabels() {
    for (const LoadTarget& load : loads_) {
      int f = findFile(load.file);
      // The label is sought in the loaded file, but the finding goes to the place of the load.
      if (f < 0 || labelDefined(f, load.label)) continue;
      addFinding(report(), DiagUndefinedLabel, load.from, load.line, load.column,
                 "load jumps to label " + quote(load.label) + ", which ta/" + load.file +
                     " does not define" + didYouMean(load.label, labelNames(f)));
    }
  }

  // ---- along the paths of the story ----

  using Node = std::pair<int, int>;  // file, statement

  // The statement after the choice block that starts at index start.
  static int blockEnd(const ScenarioFile& file, int start) {
    // With the block's start at 3, choices at 4 and 5 and its end mark at 6, the result is 7. A
    // block that is never closed gives the number of statements, which inRange turns away.
    int count = static_cast<int>(file.statements.size());
    int i = start + 1;
    while (i < count && file.statements[static_cast<size_t>(i)].kind != KindChoiceEnd) ++i;
    return i < count ? i + 1 : count;
  }

  // Where the story can go on from a statement, as the engine executes it.
  void successors(const Node& node, std::vector<Node>* next) {
    // Adds to next without clearing it; the callers do that. Reading no file here keeps the two
    // references good.
    const ScenarioFile& file = check_->files[static_cast<size_t>(node.first)];
    const ScenarioStatement& statement = file.statements[static_cast<size_t>(node.second)];
    // Tells whether the label exists. A jump to an undefined label adds no node, and each caller
    // decides whether the story goes on instead.
    auto jump = [&](const std::string& label) {
      auto found = file.labels.find(label);
      if (found != file.labels.end()) next->push_back({node.first, found->second});
      return found != file.labels.end();
    };
    // After the last statement this lies one past the end. It is still handed on, and inRange
    // drops it when it leaves the queue, which ends the path.
    Node after{node.first, node.second + 1};
    if (statement.kind == KindChoiceStart) {
      int end = blockEnd(file, node.second);
      for (int i = node.second + 1; i < end; ++i) {
        const ScenarioStatement& choice = file.statements[static_cast<size_t>(i)];
        if (choice.kind == KindChoice) jump(choice.name);
      }
      // The statement after the block counts as a way on as well, whatever the choices jump to.
      next->push_back({node.first, end});
      return;
    }
    if (statement.kind != KindCommand) {
      next->push_back(after);
      return;
    }
    DictionaryEntry* entry = dictionaryFind(context_->commands, statement.name.c_str(), true);
    // A label definition or an unknown command gets -1 and ends in the last branch: the story
    // simply goes on to the next statement.
    int code = entry ? entryNumber(entry) : -1;
    if (code == CommandJamp) {
      // A jamp to a known label leads there and nowhere else, so what follows it needs another way
      // in. With an unknown label it has no effect and the story goes on.
      if (!jump(statement.argument)) next->push_back(after);
    } else if (code == CommandIfjamp) {
      const char* label = splitIfjampArgument(statement.argument.c_str()).rest;
      // The condition is not worked out, so both ways count as possible: the label, if there is
      // one, and the next statement.
      jump(label ? label : "");
      next->push_back(after);
    } else if (code == CommandReset) {
      // Begins again at the first statement of "start". The index is valid because run gives up
      // when that file cannot be read.
      next->push_back({findFile("start"), 0});
    } else if (code == CommandLoad) {
      loadSuccessor(statement.argument, after, next);
    } else {
      next->push_back(after);
    }
  }

  void loadSuccessor(const std::string& argument, const Node& after, std::vector<Node>* next) {
    std::string names[2];
    int count = loadNames(argument, names);
    bool strings = count > 0;
    // Just looks among the files already read. The file of a load that checkLoad could not follow
    // is not there, and the load then counts as doing nothing.
    int f = strings ? findFile(names[0]) : -1;
    if (f < 0) {
      next->push_back(after);  // nothing happens
      return;
    }
    const auto& labels = check_->files[static_cast<size_t>(f)].labels;
    auto found = count == 2 ? labels.find(names[1]) : labels.end();
    // Without a label, or with one the file does not define, the story enters at the first
    // statement; checkLoadLabels reports the undefined one.
    next->push_back({f, found != labels.end() ? found->second : 0});
  }

  // Guards each use of a Node as an index: successors may give a file of -1 or a statement just
  // past the end, and an empty file has no statement 0.
  bool inRange(const Node& node) const {
    return node.first >= 0 &&
           node.second < static_cast<int>(check_->files[static_cast<size_t>(node.first)]
                                              .statements.size());
  }

  void checkReachability() {
    std::vector<std::vector<bool>> reached;
    // One mark per statement, all false at first, in the same order as check_->files. The list
    // must not grow during the walk.
    for (const ScenarioFile& file : check_->files) reached.emplace_back(file.statements.size());
    std::deque<Node> queue{{findFile("start"), 0}};
    std::vector<Node> next;
    while (!queue.empty()) {
      Node node = queue.front();
      queue.pop_front();
      // A statement already marked is not followed again, which ends the walk in stories that
      // loop.
      if (!inRange(node) || reached[static_cast<size_t>(node.first)][static_cast<size_t>(node.second)]) {
        continue;
      }
      std::vector<bool>& marks = reached[static_cast<size_t>(node.first)];
      const ScenarioFile& file = check_->files[static_cast<size_t>(node.first)];
      // A choice block is marked as a whole. The walk jumps from its start to the labels and to
      // the statement after it, so the choices and the end mark would otherwise be reported as
      // unreachable.
      if (file.statements[static_cast<size_t>(node.second)].kind == KindChoiceStart) {
        int end = blockEnd(file, node.second);
        for (int i = node.second; i < end; ++i) marks[static_cast<size_t>(i)] = true;
      } else {
        marks[static_cast<size_t>(node.second)] = true;
      }
      next.clear();
      successors(node, &next);
      for (const Node& n : next) queue.push_back(n);
    }
    for (size_t f = 0; f < check_->files.size(); ++f) {
      const ScenarioFile& file = check_->files[f];
      for (size_t i = 0; i < file.statements.size(); ++i) {
        // Reports just the first statement of each unreached run. With reached, not, not, reached,
        // not, the findings are at indexes 1 and 4. A file entered by no path gives one finding,
        // at its first statement.
        if (reached[f][i] || (i > 0 && !reached[f][i - 1])) continue;
        const ScenarioStatement& statement = file.statements[i];
        addFinding(report(), DiagUnreachable, scenarioPath(file.name), statement.line,
                   statement.column,
                   "no path of the story reaches this statement (nor those after it up to the "
                   "next one reached)");
      }
    }
  }

  // The first advance runs before the global save is read again, so a global it changes is
  // set back to its saved value right away.
  void checkFirstAdvance() {
    // Walks like checkReachability, but ends each path where the story first stops, so it meets
    // just the statements that can run before that. Without this set a loop with no stop in it
    // would keep the walk going.
    std::set<Node> seen;
    std::deque<Node> queue{{findFile("start"), 0}};
    std::vector<Node> next;
    while (!queue.empty()) {
      Node node = queue.front();
      queue.pop_front();
      if (!inRange(node) || !seen.insert(node).second) continue;
      const ScenarioFile& file = check_->files[static_cast<size_t>(node.first)];
      const ScenarioStatement& statement = file.statements[static_cast<size_t>(node.second)];
      // A text or a choice block is such a stop: nothing after it is followed on this path, though
      // another path may still lead there.
      if (statement.kind == KindText || statement.kind == KindChoiceStart) continue;
      if (statement.kind == KindCommand) {
        DictionaryEntry* entry = dictionaryFind(context_->commands, statement.name.c_str(), true);
        int code = entry ? entryNumber(entry) : -1;
        // Ends the path in the same way as a text does.
        if (code == CommandMix) continue;
        if (code == CommandVariable) warnGlobalChange(file, statement);
      }
      next.clear();
      successors(node, &next);
      for (const Node& n : next) queue.push_back(n);
    }
  }

  void warnGlobalChange(const ScenarioFile& file, const ScenarioStatement& statement) {
    const std::string& argument = statement.argument;
    // The same split as in checkAssignment: the name is what stands before the first operator
    // character.
    size_t end = 0;
    while (end < argument.size() && !isOperatorCharacter(argument[end])) ++end;
    std::string name = argument.substr(0, end);
    // Without an operator the statement changes nothing, and checkAssignment has reported it
    // already. Variables that are not global are left alone, because the finding is about the
    // global save.
    if (end == argument.size() || !isGlobal(name)) return;
    addFinding(report(), DiagGlobalBeforeStop, scenarioPath(file.name), statement.line,
               statement.column,
               "the global " + quote(name) +
                   " is changed before the story first stops, and reading the global save "
                   "right after undoes it; change it after the first message");
  }
};

}  // namespace

// The Checker lasts for this one call. What it found stays in check: the findings, the files with
// their statements and labels, and the resources used. The context is left holding the statements
// of the file read last.
bool checkScenarios(ScenarioCheck* check) {
  Checker checker(check);
  return checker.run();
}
