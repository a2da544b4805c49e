// A local save is a document of six sections under "LocalSave": the local variables, the
// image of every layer, the scenario file, position and status texts, the message window's
// rectangle, what the message window shows, and the save name. The writer lays it out one
// element per line with tabs, through text nodes of its own, so that the bytes of a save are
// always the same for the same state. Every text goes in as the XML can hold it (a byte of
// another encoding becomes U+FFFD, a control character is dropped), so that the rest of a
// message written in Latin-1 or holding a stray control character survives the save.
//
// Loading writes the script state directly and rebuilds the screen indirectly: it empties the
// command block and refills it with the commands that redraw the saved screen (status texts
// as the file lists them, the layers, the text box, then the message or the choice list),
// which the caller runs like the block of any other stop.
//
// A save may also be held in memory (the rollback's stops are): its bytes are the very bytes
// its file would hold, made and read by the same code, so loading it is loading that file.
#include "persistence/local_save.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/library_faults.h"
#include "core/utf8_text.h"
#include "persistence/save_caps.h"
#include "persistence/save_document.h"
#include "persistence/save_file.h"
#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"
#include "script/text_expansion.h"

namespace {

// Room for "LocalSave", any int and ".xml".
constexpr int kPathSize = 32;
// The document is made whole before anything is written, so short memory keeps the old file.
constexpr char kNoMemoryForSave[] = "the save could not be written: out of memory";

void slotPath(char (&path)[kPathSize], int slot) {
  std::snprintf(path, sizeof path, "LocalSave%02d.xml", slot);
}

bool addText(xmlNodePtr parent, const char* text) {
  xmlNodePtr node = libraryCallFails() ? nullptr : xmlNewText(xmlText(text));
  if (!node) return false;
  if (!xmlAddChild(parent, node)) {
    xmlFreeNode(node);
    return false;
  }
  return true;
}

// A list section's layout: each child on a line of its own, two tabs in.
bool addListItem(xmlNodePtr list, const char* name, const char* text, const char* attribute,
                 const char* value) {
  if (!addText(list, "\t\t")) return false;
  xmlNodePtr item = addTextElement(list, name, text);
  if (!item || !addTextAttribute(item, attribute, value)) return false;
  return addText(list, "\n");
}

xmlNodePtr beginList(xmlNodePtr root, const char* name) {
  xmlNodePtr list = xmlNewChild(root, nullptr, xmlText(name), nullptr);
  return list && addText(list, "\n") ? list : nullptr;
}

bool addVariables(xmlNodePtr root, ScriptContext* context) {
  xmlNodePtr list = beginList(root, "VariableList");
  if (!list) return false;
  int count = context->localVariableNames ? stringListCount(context->localVariableNames) : 0;
  for (int i = 0; i < count; ++i) {
    const char* name = stringListGet(context->localVariableNames, i);
    DictionaryEntry* entry =
        context->variables ? dictionaryFind(context->variables, name, true) : nullptr;
    if (!entry) continue;
    if (!addText(list, "\t\t") || !addVariableElement(list, name, entryNumber(entry)) ||
        !addText(list, "\n")) {
      return false;
    }
  }
  return addText(list, "\t");
}

bool addLayers(xmlNodePtr root, ScriptContext* context) {
  xmlNodePtr list = beginList(root, "LayerList");
  if (!list) return false;
  LayerDefinitions* definitions = context->layerDefinitions;
  int count = layerCount(definitions);
  for (int i = 0; i < count; ++i) {
    const char* value = textBufferData(layerValue(definitions, i));
    if (!addListItem(list, "layer", value, "name", layerName(definitions, i))) return false;
  }
  return addText(list, "\t");
}

// A section of named values, one per line, two tabs in.
bool addValues(xmlNodePtr root, const char* section, const char* const names[],
               const char* const texts[], int count) {
  xmlNodePtr node = xmlNewChild(root, nullptr, xmlText(section), nullptr);
  if (!node) return false;
  for (int i = 0; i < count; ++i) {
    if (!addText(node, "\n\t\t") || !addTextElement(node, names[i], texts[i])) return false;
  }
  return addText(node, "\n\t");
}

bool addTextDatas(xmlNodePtr root, ScriptContext* context) {
  char position[16];
  std::snprintf(position, sizeof position, "%d", context->position);
  static const char* const names[] = {"nowFileName",   "nowSeekNum", "maskStatus", "transStatus",
                                      "musicFileName", "titleName",  "chapterName"};
  const char* const texts[] = {context->fileName,
                               position,
                               textBufferData(context->statusTexts[StatusMask]),
                               textBufferData(context->statusTexts[StatusTrans]),
                               textBufferData(context->statusTexts[StatusMusic]),
                               textBufferData(context->statusTexts[StatusTitle]),
                               textBufferData(context->chapterName)};
  return addValues(root, "TextDatas", names, texts, 7);
}

bool addTextBoxRect(xmlNodePtr root, ScriptContext* context) {
  char digits[4][16];
  const int values[] = {context->textBoxRect.x, context->textBoxRect.y, context->textBoxRect.width,
                        context->textBoxRect.height};
  for (int i = 0; i < 4; ++i) std::snprintf(digits[i], sizeof digits[i], "%d", values[i]);
  static const char* const names[] = {"x", "y", "width", "height"};
  const char* const texts[] = {digits[0], digits[1], digits[2], digits[3]};
  return addValues(root, "TextBoxRect", names, texts, 4);
}

bool addMessage(xmlNodePtr root, ScriptContext* context) {
  xmlNodePtr list = xmlNewChild(root, nullptr, xmlText("MessageList"), nullptr);
  if (!list) return false;
  if (context->messageKind == MessageSentence) {
    return xmlNewProp(list, xmlText("type"), xmlText("sentence")) && addText(list, "\n\t\t") &&
           addTextElement(list, "message", textBufferData(context->message)) &&
           addText(list, "\n\t");
  }
  if (!xmlNewProp(list, xmlText("type"), xmlText("select")) || !addText(list, "\n")) {
    return false;
  }
  int count = choiceCount(context);
  for (int i = 0; i < count; ++i) {
    if (!addListItem(list, "message", stringListGet(context->choiceTexts, i), "label",
                     stringListGet(context->choiceLabels, i))) {
      return false;
    }
  }
  return addText(list, "\t");
}

// The save name made from the settings' template, on a line of its own after the sections;
// false only when libxml2 fails. Without memory for the name the element is left out.
bool addSaveName(xmlNodePtr root, ScriptContext* context) {
  TextBuffer* name = createTextBuffer();
  if (!name) return true;
  // A name cut short by a lack of memory is left out, as when its buffer cannot be made.
  if (expandText(context, name, saveNameTemplate(context->settings)) != 0) {
    destroyTextBuffer(name);
    return true;
  }
  bool added = addText(root, "\n\t") && addTextElement(root, "saveName", textBufferData(name)) &&
               addText(root, "\n");
  destroyTextBuffer(name);
  return added;
}

// The whole document, or null when any part of it could not be made.
DocumentPtr buildDocument(ScriptContext* context) {
  DocumentPtr document = newSaveDocument("LocalSave");
  if (!document) return nullptr;
  xmlNodePtr root = xmlDocGetRootElement(document.get());
  bool built = addText(root, "\n\t") && addVariables(root, context) && addText(root, "\n\n\t") &&
               addLayers(root, context) && addText(root, "\n\n\t") && addTextDatas(root, context) &&
               addText(root, "\n\n\t") && addTextBoxRect(root, context) && addText(root, "\n");
  if (built && context->messageKind != MessageNone) {
    built = addText(root, "\n\t") && addMessage(root, context) && addText(root, "\n");
  }
  built = built && addSaveName(root, context);
  return built ? std::move(document) : nullptr;
}

// The first node of a selection, or null when it selects nothing.
xmlNodePtr firstOf(XmlQuery* query, const char* expression) {
  if (xmlQuerySelect(query, expression) != 0 || xmlQueryCount(query) == 0) return nullptr;
  return xmlQueryItem(query, 0);
}

bool nameIs(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The command block a load builds, bounded as an advance's block is: a save may hold millions
// of entries where a game writes a few. Once the block holds kAdvanceBlockLimit entries, each
// that a later one replaces is dropped (the net effect stays), and once it holds an entry that
// ends it (one that sets no single thing: "mix", a name that is no command) nothing after it
// would ever be carried out, so nothing more is added.
// A block of distinct layers that does not shrink is compacted again only once it has doubled,
// so that a save of many layers costs time in proportion to its entries.
struct LoadedBlock {
  ScriptContext* context;
  bool ended;
  int compactAt;  // the entry count at which the block is compacted next
};

void appendLoaded(LoadedBlock* block, const char* name, const char* text) {
  ScriptContext* context = block->context;
  if (block->ended) return;
  appendBlockCommand(context, name, text);
  int count = blockCount(context);
  if (!entrySetsOneThing(blockCommandCode(context, count - 1))) {
    block->ended = true;
  } else if (count >= block->compactAt) {
    (void)compactCommandBlock(context);
    int left = blockCount(context);
    block->compactAt = left < kAdvanceBlockLimit / 2 ? kAdvanceBlockLimit : 2 * left;
  }
}

// A status text and the command that shows it again.
void restoreStatus(LoadedBlock* block, int status, const char* command, const char* text) {
  textBufferSet(block->context->statusTexts[status], text);
  appendLoaded(block, command, text);
}

// The scenario file a save names, loaded as its entries in turn would leave it: the last file
// named that loads wins, and loading resets the position, so only positions saved after it
// count. A save that names the file again and again costs at most as many attempts as an
// advance may load files, tried from the last name back.
void restoreScenarioFile(ScriptContext* context, XmlQuery* query, int count) {
  int loaded = -1;
  int attempts = 0;
  for (int i = count - 1; i >= 0 && loaded < 0 && attempts < kAdvanceLoadLimit; --i) {
    xmlNodePtr node = xmlQueryItem(query, i);
    const char* text = nodeText(node);
    if (!text || !nameIs(node, "nowFileName")) continue;
    ++attempts;
    if (loadScenarioFile(context, text) == 0) loaded = i;
  }
  for (int i = count - 1; i > loaded; --i) {
    xmlNodePtr node = xmlQueryItem(query, i);
    const char* text = nodeText(node);
    if (text && nameIs(node, "nowSeekNum")) {
      context->position = savedNumber(text);
      return;
    }
  }
}

void restoreTextDatas(LoadedBlock* block, XmlQuery* query) {
  ScriptContext* context = block->context;
  if (xmlQuerySelect(query, "/LocalSave/TextDatas/node()") != 0) return;
  int count = xmlQueryCount(query);
  restoreScenarioFile(context, query, count);
  for (int i = 0; i < count; ++i) {
    xmlNodePtr node = xmlQueryItem(query, i);
    const char* text = nodeText(node);
    if (!text) continue;
    if (nameIs(node, "maskStatus")) {
      restoreStatus(block, StatusMask, "mask", text);
    } else if (nameIs(node, "transStatus")) {
      restoreStatus(block, StatusTrans, "trans", text);
    } else if (nameIs(node, "musicFileName")) {
      restoreStatus(block, StatusMusic, "music", text);
    } else if (nameIs(node, "titleName")) {
      restoreStatus(block, StatusTitle, "title", text);
    } else if (nameIs(node, "chapterName")) {
      textBufferSet(context->chapterName, text);
    }
  }
}

void restoreLayers(LoadedBlock* block, XmlQuery* query) {
  ScriptContext* context = block->context;
  forEachNamedText(query, "/LocalSave/LayerList/layer",
                   [context, block](const char* name, const char* text) {
                     DictionaryEntry* entry = dictionaryFind(context->commands, name, true);
                     if (entry && entryNumber(entry) == CommandLayer) {
                       textBufferSet(static_cast<TextBuffer*>(entryPointer(entry)), text);
                     }
                     // Any other name still becomes a command of that name, as the file asks.
                     appendLoaded(block, name, text);
                   });
}

void restoreTextBoxRect(ScriptContext* context, XmlQuery* query) {
  if (xmlQuerySelect(query, "/LocalSave/TextBoxRect/node()") != 0) return;
  int count = xmlQueryCount(query);
  for (int i = 0; i < count; ++i) {
    xmlNodePtr node = xmlQueryItem(query, i);
    const char* text = nodeText(node);
    if (!text) continue;
    TextBoxRect& rect = context->textBoxRect;
    if (nameIs(node, "x")) rect.x = savedNumber(text);
    if (nameIs(node, "y")) rect.y = savedNumber(text);
    if (nameIs(node, "width")) rect.width = savedNumber(text);
    if (nameIs(node, "height")) rect.height = savedNumber(text);
  }
}

// The message window shows a text of the save's own (or the error text in its place).
void showSentence(LoadedBlock* block, const char* text) {
  ScriptContext* context = block->context;
  textBufferSet(context->message, text);
  appendLoaded(block, "*t", textBufferData(context->message));
  context->messageKind = MessageSentence;
}

void restoreSentence(LoadedBlock* block, XmlQuery* query) {
  xmlNodePtr message = firstOf(query, "/LocalSave/MessageList/message");
  if (!message) {
    showSentence(block, "Error : Load sentence.");
    return;
  }
  const char* text = nodeText(message);
  showSentence(block, text ? text : "");
}

void restoreChoices(LoadedBlock* block, XmlQuery* query) {
  ScriptContext* context = block->context;
  stringListClear(context->choiceLabels);
  stringListClear(context->choiceTexts);
  // The saved choices come from no statement of the file as it is now.
  context->choiceOrigins.count = 0;
  if (xmlQuerySelect(query, "/LocalSave/MessageList/message") != 0 || xmlQueryCount(query) == 0) {
    showSentence(block, "Error : Load select.");
    return;
  }
  appendLoaded(block, "*ss", "");
  int count = xmlQueryCount(query);
  for (int i = 0; i < count; ++i) {
    xmlNodePtr node = xmlQueryItem(query, i);
    const char* label = nodeAttribute(node, "label");
    const char* text = nodeText(node);
    if (!label || !text) continue;
    // A label without its text would shift every later choice onto the wrong label.
    int index = stringListAppend(context->choiceLabels, label);
    if (index < 0) continue;
    if (stringListAppend(context->choiceTexts, text) < 0) {
      stringListTruncate(context->choiceLabels, index);
    }
  }
  context->messageKind = MessageSelect;
}

void restoreMessage(LoadedBlock* block, XmlQuery* query) {
  ScriptContext* context = block->context;
  xmlNodePtr list = firstOf(query, "/LocalSave/MessageList");
  if (!list) return;
  const char* type = nodeAttribute(list, "type");
  if (type && std::strcmp(type, "sentence") == 0) {
    restoreSentence(block, query);
  } else if (type && std::strcmp(type, "select") == 0) {
    restoreChoices(block, query);
  } else {
    textBufferSet(context->message, "Error : Load message.");
    appendLoaded(block, "*t", textBufferData(context->message));
  }
}

// Loads the save a query holds (closing it) into the context: 0, or 1 when there is none.
int restoreFrom(ScriptContext* context, XmlQuery* query) {
  if (!query) return 1;
  restoreVariables(query, "/LocalSave/VariableList/variable", context);
  stringListClear(context->blockNames);
  stringListClear(context->blockArguments);
  LoadedBlock block = {context, false, kAdvanceBlockLimit};
  restoreTextDatas(&block, query);
  restoreLayers(&block, query);
  restoreTextBoxRect(context, query);
  appendLoaded(&block, "textbox", "");
  restoreMessage(&block, query);
  xmlQueryClose(query);
  return 0;
}

}  // namespace

int saveLocalSaveAs(ScriptContext* context, const char* path) {
  if (!context || !path) return 1;
  DocumentPtr document = buildDocument(context);
  if (!document) {
    logDiagnostic(DiagSaveFailed, path, 0, 0, kNoMemoryForSave);
    return 1;
  }
  return saveDocumentWithin(document.get(), path, localSaveCap(context)) == 0 ? 0 : 1;
}

int loadLocalSaveFrom(ScriptContext* context, const char* path) {
  if (!context || !path) return 1;
  return restoreFrom(context, xmlQueryOpenFileWithin(path, localSaveCap(context)));
}

int saveLocalSaveToMemory(ScriptContext* context, char** bytes, int* size) {
  *bytes = nullptr;
  *size = 0;
  if (!context) return 1;
  DocumentPtr document = buildDocument(context);
  if (!document || serializeDocument(document.get(), bytes, size) != 0) return 1;
  // A save its file could not hold is no save either.
  if (*size > localSaveCap(context)) {
    engineFree(*bytes);
    *bytes = nullptr;
    *size = 0;
    return 1;
  }
  // The writer's buffer grows by pages; a save held for long keeps just its bytes. When the
  // smaller block cannot be had the larger one serves.
  auto* fitted = static_cast<char*>(engineRealloc(*bytes, static_cast<size_t>(*size)));
  if (fitted) *bytes = fitted;
  return 0;
}

int loadLocalSaveFromMemory(ScriptContext* context, const char* bytes, int size) {
  if (!context || !bytes) return 1;
  return restoreFrom(context, xmlQueryOpenMemory(bytes, size));
}

int readSaveNameFrom(ScriptContext* context, TextBuffer* out, const char* path) {
  if (!context || !out) return 0;
  textBufferSet(out, emptySlotName(context->settings));
  // The slot lists read every slot's name, so the save is streamed rather than built whole; a
  // save that is not well-formed to its end still shows the empty-slot text.
  static const char* const kSaveNamePath[] = {"LocalSave", "saveName"};
  char* name = nullptr;
  if (path && xmlStreamFirstText(path, localSaveCap(context), kSaveNamePath, 2, &name) == 0 &&
      name) {
    textBufferSet(out, name);
  }
  engineFree(name);
  return 0;
}

int readSaveMessageFrom(ScriptContext* context, TextBuffer* out, const char* path, int limit) {
  if (!out) return 0;
  textBufferSet(out, "");
  if (!context || !path || limit <= 0) return 0;
  // Streamed as the name is: the screen of the slots reads one message per slot shown.
  static const char* const kMessagePath[] = {"LocalSave", "MessageList", "message"};
  char* message = nullptr;
  if (xmlStreamFirstText(path, localSaveCap(context), kMessagePath, 3, &message) == 0 && message) {
    size_t length = std::strcspn(message, "\r\n");
    if (length > static_cast<size_t>(limit)) length = static_cast<size_t>(limit);
    message[utf8WholeLength(message, length)] = '\0';
    textBufferSet(out, message);
  }
  engineFree(message);
  return 0;
}

int readSaveMessage(ScriptContext* context, TextBuffer* out, int slot, int limit) {
  if (!out) return 0;
  char path[kPathSize];
  slotPath(path, slot);
  return readSaveMessageFrom(context, out, path, limit);
}

void slotPicturePath(char* path, int size, int slot) {
  std::snprintf(path, static_cast<size_t>(size), "LocalSave%02d.png", slot);
}

// The numbered slots report nothing of the write.
int saveLocalSave(ScriptContext* context, int slot) {
  if (!context) return 1;
  char path[kPathSize];
  slotPath(path, slot);
  return saveLocalSaveAs(context, path);
}

int loadLocalSave(ScriptContext* context, int slot) {
  if (!context) return 1;
  char path[kPathSize];
  slotPath(path, slot);
  return loadLocalSaveFrom(context, path);
}

bool slotHoldsSave(int slot) {
  char path[kPathSize];
  slotPath(path, slot);
  return saveFileExists(path);
}

int readSaveName(ScriptContext* context, TextBuffer* out, int slot) {
  if (!context || !out) return 0;
  char path[kPathSize];
  slotPath(path, slot);
  return readSaveNameFrom(context, out, path);
}
