#include "persistence/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "resources/xml_query.h"
#include "support/child_process.h"
#include "support/diagnostic_log.h"
#include "support/files.h"

namespace {

struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

// A small document with the given root element.
DocumentPtr makeDocument(const char* root) {
  DocumentPtr document(xmlNewDoc(BAD_CAST "1.0"));
  xmlDocSetRootElement(document.get(), xmlNewDocRawNode(document.get(), nullptr, BAD_CAST root,
                                                        BAD_CAST "text & more"));
  return document;
}

// What xmlSaveFile writes for makeDocument(root).
std::string documentBytes(const std::string& root) {
  return "<?xml version=\"1.0\"?>\n<" + root + ">text &amp; more</" + root + ">\n";
}

// A document whose one attribute is 2,000,000 '&' characters: xmlSaveFile writes it, but
// libxml2 refuses to read an attribute that long back without XML_PARSE_HUGE.
DocumentPtr makeHugeDocument() {
  DocumentPtr document = makeDocument("GlobalSave");
  xmlNodePtr variable = xmlNewTextChild(xmlDocGetRootElement(document.get()), nullptr,
                                        BAD_CAST "variable", BAD_CAST "1");
  xmlNewProp(variable, BAD_CAST "name", BAD_CAST std::string(2000000, '&').c_str());
  return document;
}

// The names in a directory, to see that no temporary file is left behind.
int fileCount(const char* directory = ".") {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    (void)entry;
    ++count;
  }
  return count;
}

// The temporary files anywhere below the directory.
int temporaryCount(const char* directory = ".") {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.path().extension() == ".tmp") ++count;
  }
  return count;
}

bool readerAccepts(const char* path) {
  XmlQuery* query = xmlQueryOpenFile(path);
  xmlQueryClose(query);
  return query != nullptr;
}

// The id of a process that has ended and been reaped, so the system no longer knows it.
pid_t deadProcessId() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

struct StepFailure {
  explicit StepFailure(SaveFileStep step) { failSaveFileStep(step); }
  ~StepFailure() { failSaveFileStep(SaveStepNone); }
};

}  // namespace

TEST(SaveFile, WritesExactlyWhatXmlSaveFileWrites) {
  DocumentPtr document = makeDocument("Root");
  ASSERT_GT(xmlSaveFile("reference.xml", document.get()), 0);
  ASSERT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0);
  EXPECT_EQ(readFile("Save.xml"), readFile("reference.xml"));
  EXPECT_EQ(readFile("Save.xml"), documentBytes("Root"));
  EXPECT_EQ(fileCount(), 2);
  // A new file gets the usual permissions.
  struct stat status;
  ASSERT_EQ(stat("Save.xml", &status), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
}

TEST(SaveFile, ReplacesTheOldFile) {
  writeFile("Save.xml", "an older and much longer save that must vanish completely");
  DocumentPtr document = makeDocument("New");
  ASSERT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0);
  EXPECT_EQ(readFile("Save.xml"), documentBytes("New"));
  EXPECT_EQ(fileCount(), 1);
}

TEST(SaveFile, KeepsThePermissionBitsOfTheOldFile) {
  // With no umask at all, the bits can only have come from the old file.
  mode_t mask = umask(0);
  for (mode_t mode : {0600, 0640, 0604, 0644}) {
    writeFile("Save.xml", "old");
    ASSERT_EQ(chmod("Save.xml", mode), 0);
    DocumentPtr document = makeDocument("New");
    EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0) << std::oct << mode;
    struct stat status;
    ASSERT_EQ(stat("Save.xml", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(readFile("Save.xml"), documentBytes("New")) << std::oct << mode;
    ASSERT_EQ(chmod("Save.xml", 0600), 0);
    std::filesystem::remove("Save.xml");
  }
  umask(mask);
}

TEST(SaveFile, KeepsASymbolicLinkAndReplacesItsTarget) {
  struct Link {
    const char* path;
    const char* text;  // a leading '/' stands for the case's folder, to make an absolute link
  };
  struct Case {
    const char* save;
    std::vector<Link> links;
    const char* target;
    bool targetExists;
  };
  const Case cases[] = {
      {"Save.xml", {{"Save.xml", "data/Real.xml"}}, "data/Real.xml", true},
      // A relative link is read from the folder that holds it, not from the working one.
      {"slots/Save.xml", {{"slots/Save.xml", "Real.xml"}}, "slots/Real.xml", true},
      {"Save.xml",
       {{"Save.xml", "slots/Hop.xml"}, {"slots/Hop.xml", "../data/Real.xml"}},
       "data/Real.xml",
       true},
      {"Save.xml", {{"Save.xml", "/data/Real.xml"}}, "data/Real.xml", true},
      // A link whose target is still to be made: the target is made, as a plain write does.
      {"Save.xml", {{"Save.xml", "data/New.xml"}}, "data/New.xml", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string folder = "case" + std::to_string(index++) + "/";
    std::filesystem::create_directories(folder + "data");
    std::filesystem::create_directories(folder + "slots");
    if (c.targetExists) writeFile(folder + c.target, "old");
    std::vector<std::string> texts;
    for (const Link& link : c.links) {
      std::string text = link.text[0] == '/'
                             ? std::filesystem::current_path().string() + "/" + folder + link.text
                             : link.text;
      texts.push_back(text);
      ASSERT_EQ(symlink(text.c_str(), (folder + link.path).c_str()), 0);
    }
    DocumentPtr document = makeDocument("New");
    EXPECT_EQ(saveDocumentAtomically(document.get(), (folder + c.save).c_str()), 0) << folder;
    for (size_t i = 0; i < c.links.size(); ++i) {
      std::filesystem::path link(folder + c.links[i].path);
      ASSERT_TRUE(std::filesystem::is_symlink(link)) << link;
      EXPECT_EQ(std::filesystem::read_symlink(link).string(), texts[i]) << link;
    }
    EXPECT_EQ(readFile(folder + c.target), documentBytes("New")) << folder;
    EXPECT_EQ(temporaryCount(folder.c_str()), 0) << folder;
  }
  // A circle of links has no target; nothing is written and the link stays.
  ASSERT_EQ(symlink("Loop.xml", "Loop.xml"), 0);
  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Loop.xml"), 1);
  EXPECT_TRUE(std::filesystem::is_symlink("Loop.xml"));
}

TEST(SaveFile, RemovesTheTemporaryFilesOfEndedProcessesOnly) {
  const std::string dead = std::to_string(deadProcessId());
  const std::string parent = std::to_string(getppid());
  struct Leftover {
    std::string name;
    bool kept;
  };
  const Leftover leftovers[] = {
      {"Save.xml." + dead + "-0.tmp", false},
      {"Save.xml." + dead + "-17.tmp", false},
      // An earlier process with our id: this one keeps no temporary file between saves.
      {"Save.xml." + std::to_string(getpid()) + "-0.tmp", false},
      {"Save.xml." + parent + "-0.tmp", true},  // a running process may still be saving
      {"Save.xml.1-3.tmp", true},
      {"Other.xml." + dead + "-0.tmp", true},  // another file's temporary
      {"Save.xml." + dead + ".tmp", true},     // not a name the writer makes
      {"Save.xml." + dead + "-0.tmp.keep", true},
  };
  for (const Leftover& leftover : leftovers) writeFile(leftover.name, "<half");
  DocumentPtr document = makeDocument("New");
  ASSERT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0);
  for (const Leftover& leftover : leftovers) {
    EXPECT_EQ(fileExists(leftover.name), leftover.kept) << leftover.name;
  }
  EXPECT_EQ(readFile("Save.xml"), documentBytes("New"));
}

TEST(SaveFile, NeverReplacesASaveWithOneItsReaderRefuses) {
  DocumentPtr huge = makeHugeDocument();
  // First make sure the reader really refuses what xmlSaveFile writes for it.
  ASSERT_GT(xmlSaveFile("written.xml", huge.get()), 10000000);
  ASSERT_FALSE(readerAccepts("written.xml"));
  std::filesystem::remove("written.xml");
  const std::string previous = "<?xml version=\"1.0\"?>\n<GlobalSave>kept</GlobalSave>\n";
  writeFile("Save.xml", previous);
  EXPECT_EQ(saveDocumentAtomically(huge.get(), "Save.xml"), 1);
  EXPECT_TRUE(readFile("Save.xml") == previous);  // not printed: it may be 10 MB
  std::string logged =
      logWrittenDuring(true, [&] { EXPECT_EQ(saveDocumentAtomically(huge.get(), "New.xml"), 1); });
  // libxml2 tells its own reason on stderr before the log's line.
  EXPECT_TRUE(
      logged.ends_with("\ntirnel: New.xml: error P701: the save could not be written: the "
                       "written file does not read back\n"))
      << logged;
  EXPECT_EQ(fileCount(), 1);
}

// A kind of document read back only up to its cap is never written larger than that: the
// next start would refuse it, and the previous save stays.
TEST(SaveFile, NeverWritesASaveLargerThanItsKindIsReadBack) {
  DocumentPtr document = makeDocument("LocalSave");
  const long size = static_cast<long>(documentBytes("LocalSave").size());
  const std::string previous = "<?xml version=\"1.0\"?>\n<LocalSave>kept</LocalSave>\n";
  writeFile("Save.xml", previous);
  std::string logged = logWrittenDuring(
      true, [&] { EXPECT_EQ(saveDocumentWithin(document.get(), "Save.xml", size - 1), 1); });
  EXPECT_EQ(readFile("Save.xml"), previous);
  EXPECT_EQ(logged,
            "tirnel: Save.xml: error P701: the save could not be written: the save would be "
            "larger than the game can load again\n");
  EXPECT_EQ(fileCount(), 1);
  EXPECT_EQ(saveDocumentWithin(document.get(), "Save.xml", size), 0);
  EXPECT_EQ(readFile("Save.xml"), documentBytes("LocalSave"));
}

TEST(SaveFile, WritesIntoASubdirectory) {
  std::filesystem::create_directory("slots");
  DocumentPtr document = makeDocument("Root");
  ASSERT_EQ(saveDocumentAtomically(document.get(), "slots/Save.xml"), 0);
  EXPECT_EQ(readFile("slots/Save.xml"), documentBytes("Root"));
}

TEST(SaveFile, AFailingStepLeavesThePreviousFileByteForByte) {
  const std::string previous =
      "<?xml version=\"1.0\"?>\n<Old>kept\xe2\x80\x94"
      "as is</Old>\n";
  for (SaveFileStep step : {SaveStepCreate, SaveStepWrite, SaveStepSync, SaveStepRename}) {
    writeFile("Save.xml", previous);
    StepFailure failure(step);
    DocumentPtr document = makeDocument("New");
    EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1) << step;
    EXPECT_EQ(readFile("Save.xml"), previous) << step;
    EXPECT_EQ(fileCount(), 1) << step;  // no temporary file left over
  }
}

TEST(SaveFile, FailureWithoutAnOldFileLeavesNothing) {
  StepFailure failure(SaveStepWrite);
  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1);
  EXPECT_FALSE(fileExists("Save.xml"));
  EXPECT_EQ(fileCount(), 0);
}

TEST(SaveFile, ARealFailureIsReportedAndCleanedUp) {
  // A directory stands where the file should go: the rename is refused by the system.
  std::filesystem::create_directory("Save.xml");
  writeFile("Save.xml/inside", "x");
  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1);
  EXPECT_EQ(readFile("Save.xml/inside"), "x");
  EXPECT_EQ(fileCount(), 1);
  // A folder that does not exist: the temporary file cannot even be made.
  EXPECT_EQ(saveDocumentAtomically(document.get(), "missing/Save.xml"), 1);
  EXPECT_EQ(saveDocumentAtomically(nullptr, "Other.xml"), 1);
  EXPECT_EQ(fileCount(), 1);
}

TEST(SaveFile, FailedDirectorySyncIsReportedButTheFileIsInPlace) {
  StepFailure failure(SaveStepSyncDirectory);
  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1);
  EXPECT_EQ(readFile("Save.xml"), documentBytes("New"));
  EXPECT_EQ(fileCount(), 1);
}

// With TIRNEL_LOG set, a save that fails is named by the path it was asked for, with the
// system's reason for the step that failed; without it nothing is written.
TEST(SaveFile, AFailedSaveIsLoggedWithItsReason) {
  struct Case {
    const char* path;
    SaveFileStep step;
    const char* reason;
  };
  const Case cases[] = {
      {"LocalSave02.xml", SaveStepWrite, "the save could not be written: Input/output error"},
      {"missing/GlobalSave.xml", SaveStepNone,
       "the save could not be written: No such file or directory"},
      {"Taken.xml", SaveStepNone, "the save could not be written: Is a directory"},
      {"Synced.xml", SaveStepSyncDirectory,
       "the save was written but its folder could not be synced: Input/output error"},
  };
  std::filesystem::create_directory("Taken.xml");
  writeFile("Taken.xml/inside", "x");
  DocumentPtr document = makeDocument("New");
  for (const Case& c : cases) {
    StepFailure failure(c.step);
    auto save = [&] { EXPECT_EQ(saveDocumentAtomically(document.get(), c.path), 1) << c.path; };
    EXPECT_EQ(logWrittenDuring(true, save),
              std::string("tirnel: ") + c.path + ": error P701: " + c.reason + "\n");
    EXPECT_EQ(logWrittenDuring(false, save), "") << c.path;
  }
  EXPECT_EQ(logWrittenDuring(true, [&] { (void)saveDocumentAtomically(document.get(), "Ok.xml"); }),
            "");
}

namespace {

// What runAsPlayer reports when the folder's permissions cannot be made to apply.
constexpr int kPermissionsIgnored = 77;

// Runs the save in a child process that the folder's permissions apply to, and gives its
// result. Root passes every permission check, so as root the child first becomes the unused
// "nobody" user; when it cannot, or when it can still make a file in the folder anyway, the
// result is kPermissionsIgnored.
int runAsPlayer(xmlDocPtr document, const char* path, const char* folder) {
  return exitStatusInChild([&] {
    if (!becomePlainUser()) return kPermissionsIgnored;
    std::string probe = std::string(folder) + "/probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      close(fd);
      unlink(probe.c_str());
      return kPermissionsIgnored;
    }
    return saveDocumentAtomically(document, path);
  });
}

// Opens a folder again when the test ends, so that it can be removed.
struct WritableAgain {
  const char* folder;
  ~WritableAgain() { chmod(folder, 0755); }
};

}  // namespace

TEST(SaveFile, WritesInPlaceInAFolderWhereNoFileCanBeMade) {
  const std::string previous = "<?xml version=\"1.0\"?>\n<Old>kept</Old>\n";
  writeFile("locked/Save.xml", previous);
  ASSERT_EQ(chmod("locked/Save.xml", 0666), 0);
  ASSERT_EQ(chmod("locked", 0555), 0);
  WritableAgain reopen{"locked"};
  ASSERT_EQ(chmod(".", 0755), 0);  // so that the unprivileged child can reach the folder
  struct stat before;
  ASSERT_EQ(stat("locked/Save.xml", &before), 0);

  // A document the reader would refuse is not written even there.
  DocumentPtr huge = makeHugeDocument();
  int refused = runAsPlayer(huge.get(), "locked/Save.xml", "locked");
  if (refused == kPermissionsIgnored) {
    GTEST_SKIP() << "permission checks do not apply to this process (root that cannot become "
                    "another user), so no folder can refuse it a new file";
  }
  EXPECT_EQ(refused, 1);
  EXPECT_TRUE(readFile("locked/Save.xml") == previous);

  DocumentPtr document = makeDocument("New");
  EXPECT_EQ(runAsPlayer(document.get(), "locked/Save.xml", "locked"), 0);
  EXPECT_EQ(readFile("locked/Save.xml"), documentBytes("New"));
  struct stat after;
  ASSERT_EQ(stat("locked/Save.xml", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written in place
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(fileCount("locked"), 1);

  // Without a save to write over, nothing can be kept: the failure is reported.
  EXPECT_EQ(runAsPlayer(document.get(), "locked/Other.xml", "locked"), 1);
  EXPECT_EQ(fileCount("locked"), 1);
}

TEST(SaveFile, AKillAtAnyMomentLeavesOneWholeDocumentAndNoPileOfTemporaries) {
  DocumentPtr older = makeDocument("Old");
  DocumentPtr newer = makeDocument("New");
  ASSERT_EQ(saveDocumentAtomically(older.get(), "Save.xml"), 0);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> pause(0, 3000);  // microseconds after the first save
  int killedMidSave = 0;
  for (int round = 0; round < 200; ++round) {
    KilledChild child = killDuringWork(
        [&](unsigned save) {
          (void)saveDocumentAtomically(save % 2 ? newer.get() : older.get(), "Save.xml");
        },
        static_cast<useconds_t>(pause(random)));
    ASSERT_TRUE(child.reaped) << round;
    ASSERT_TRUE(child.started) << round;
    ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL) << round;

    ASSERT_TRUE(readerAccepts("Save.xml")) << round;
    const std::string bytes = readFile("Save.xml");
    ASSERT_TRUE(bytes == documentBytes("Old") || bytes == documentBytes("New")) << round;
    // The child's saves removed what earlier children left, so at most its own remains.
    int temporaries = temporaryCount();
    ASSERT_LE(temporaries, 1) << round;
    killedMidSave += temporaries;
  }
  ASSERT_EQ(saveDocumentAtomically(newer.get(), "Save.xml"), 0);
  EXPECT_EQ(readFile("Save.xml"), documentBytes("New"));
  EXPECT_EQ(fileCount(), 1);
  RecordProperty("KillsThatLeftATemporary", killedMidSave);
}

namespace {

// Runs body in a child process that the permissions of files apply to, and gives its result:
// as root the child first becomes the unused "nobody" user; kPermissionsIgnored when it cannot.
int runUnprivileged(const std::function<int()>& body) {
  return exitStatusInChild([&] { return becomePlainUser() ? body() : kPermissionsIgnored; });
}

// The kind of file at path, links not followed: 'l', 'f', 'p', 's', 'c', 'd', or '-' for none.
char kindOf(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return '-';
  if (S_ISLNK(status.st_mode)) return 'l';
  if (S_ISREG(status.st_mode)) return 'f';
  if (S_ISFIFO(status.st_mode)) return 'p';
  if (S_ISSOCK(status.st_mode)) return 's';
  if (S_ISCHR(status.st_mode)) return 'c';
  return S_ISDIR(status.st_mode) ? 'd' : '?';
}

// A listening-less Unix socket bound at path (relative, so that a long folder name fits).
bool makeSocket(const char* path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

}  // namespace

// A plain write into a pipe, a socket or a device is no save, and replacing what stands there
// with a regular file would break whatever the game set up: the save fails and the node stays,
// whether it is named directly or through a link.
TEST(SaveFile, NeverReplacesWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo("Pipe.xml", 0644), 0);
  ASSERT_TRUE(makeSocket("Socket.xml"));
  // Only root may make a device node; then it is the null device's twin.
  bool device = mknod("Device.xml", S_IFCHR | 0666, makedev(1, 3)) == 0;
  std::filesystem::create_directory("Folder.xml");
  struct Case {
    const char* save;
    const char* node;
    char kind;
  };
  std::vector<Case> cases = {{"Pipe.xml", "Pipe.xml", 'p'},
                             {"Socket.xml", "Socket.xml", 's'},
                             {"LinkToPipe.xml", "Pipe.xml", 'p'},
                             {"LinkToSocket.xml", "Socket.xml", 's'},
                             {"LinkToFolder.xml", "Folder.xml", 'd'}};
  if (device) cases.push_back({"LinkToDevice.xml", "Device.xml", 'c'});
  DocumentPtr document = makeDocument("New");
  for (const Case& c : cases) {
    bool linked = std::strcmp(c.save, c.node) != 0;
    if (linked) {
      ASSERT_EQ(symlink(c.node, c.save), 0) << c.save;
    }
    std::string logged = logWrittenDuring(
        true, [&] { EXPECT_EQ(saveDocumentAtomically(document.get(), c.save), 1) << c.save; });
    EXPECT_EQ(kindOf(c.node), c.kind) << c.save;
    if (linked) {
      EXPECT_EQ(kindOf(c.save), 'l') << c.save;
    }
    EXPECT_NE(logged.find(c.kind == 'd' ? "Is a directory" : "the save is not a regular file"),
              std::string::npos)
        << logged;
  }
  EXPECT_EQ(temporaryCount(), 0);
}

// libxml2 reads "%41" in a file name it is handed as "A": the writer names no file to it, so a
// save whose name, or whose link's target, holds such a sequence lands where it is meant to.
TEST(SaveFile, WritesToNamesThatHoldPercentSequences) {
  writeFile("data%41.xml", "old");
  ASSERT_EQ(symlink("data%41.xml", "Save.xml"), 0);
  DocumentPtr document = makeDocument("New");
  ASSERT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0);
  EXPECT_EQ(kindOf("Save.xml"), 'l');
  EXPECT_EQ(readFile("data%41.xml"), documentBytes("New"));
  ASSERT_EQ(saveDocumentAtomically(document.get(), "Slot%2541.xml"), 0);
  EXPECT_EQ(readFile("Slot%2541.xml"), documentBytes("New"));
  EXPECT_EQ(fileCount(), 3);  // nothing written under an unescaped name, no temporary file
}

// The read back compares what the reader loads with the document itself: a text that the
// serializer cannot write whole (a control character, bytes that are not UTF-8, in an element
// or an attribute) would come back shorter or garbled, so the save fails and the old one stays.
TEST(SaveFile, NeverReplacesASaveWithOneThatReadsBackOtherwise) {
  const std::string previous = "<?xml version=\"1.0\"?>\n<Old>kept</Old>\n";
  constexpr char kOther[] = "the written file reads back other than the save\n";
  constexpr char kBroken[] = "the written file does not read back\n";
  struct Case {
    const char* text;
    const char* attribute;
    const char* reason;
  };
  const Case cases[] = {
      {"x\x01y", "plain", kOther},    {"caf\xe9 ok", "plain", kOther},
      {"plain", "v\xe9w\tx", kOther}, {"\xef\xbf\xbe", "plain", kOther},
      {"plain", "\x1b[0m", kBroken},  // written as it is, which no reader accepts
  };
  for (const Case& c : cases) {
    writeFile("Save.xml", previous);
    DocumentPtr document = makeDocument("New");
    xmlNodePtr element = xmlNewTextChild(xmlDocGetRootElement(document.get()), nullptr,
                                         BAD_CAST "message", BAD_CAST c.text);
    xmlNewProp(element, BAD_CAST "label", BAD_CAST c.attribute);
    std::string logged = logWrittenDuring(true, [&] {
      EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 1) << c.text << c.attribute;
    });
    EXPECT_EQ(readFile("Save.xml"), previous);
    EXPECT_TRUE(logged.ends_with(c.reason)) << logged;
    EXPECT_EQ(fileCount(), 1);
  }
  // Tab, newline and escaped characters come back as they were, in texts and attributes.
  DocumentPtr document = makeDocument("New");
  xmlNodePtr element = xmlNewTextChild(xmlDocGetRootElement(document.get()), nullptr,
                                       BAD_CAST "message", BAD_CAST "a\tb\nc <&> \xe2\x80\x94");
  xmlNewProp(element, BAD_CAST "label", BAD_CAST "a\tb\nc <&>\"' \xe2\x80\x94");
  EXPECT_EQ(saveDocumentAtomically(document.get(), "Save.xml"), 0);
}

// A save the player took the write permission from is their own protection: a plain write
// fails on it, so the save fails and the file stays as it was, though the folder would let a
// rename replace it.
TEST(SaveFile, KeepsASaveThePlayerMadeReadOnly) {
  const std::string previous = "<?xml version=\"1.0\"?>\n<Old>kept</Old>\n";
  writeFile("open/Save.xml", previous);
  ASSERT_EQ(chmod("open/Save.xml", 0444), 0);
  ASSERT_EQ(chmod("open", 0777), 0);
  ASSERT_EQ(chmod(".", 0755), 0);
  DocumentPtr document = makeDocument("New");
  enum { kKept = 0, kReplaced = 1, kUntold = 2 };
  int result = runUnprivileged([&] {
    int saved = 0;
    std::string logged = logWrittenDuring(
        true, [&] { saved = saveDocumentAtomically(document.get(), "open/Save.xml"); });
    if (saved == 0) return static_cast<int>(kReplaced);
    return logged ==
                   "tirnel: open/Save.xml: error P701: the save could not be written: the "
                   "save file is read-only\n"
               ? static_cast<int>(kKept)
               : static_cast<int>(kUntold);
  });
  if (result == kPermissionsIgnored) {
    GTEST_SKIP() << "this process is root but cannot become another user";
  }
  EXPECT_EQ(result, kKept);
  EXPECT_EQ(readFile("open/Save.xml"), previous);
  struct stat status;
  ASSERT_EQ(stat("open/Save.xml", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_EQ(fileCount("open"), 1);
}

// Written in place, a save is cut by a full disk unless its whole length is reserved first:
// with the file size limit below the new length, the reservation fails and the old save stays
// byte for byte.
TEST(SaveFile, AFullDiskNeverCutsASaveWrittenInPlace) {
  const std::string previous = "<?xml version=\"1.0\"?>\n<Old>kept</Old>\n";
  writeFile("locked/Save.xml", previous);
  ASSERT_EQ(chmod("locked/Save.xml", 0666), 0);
  ASSERT_EQ(chmod("locked", 0555), 0);
  WritableAgain reopen{"locked"};
  ASSERT_EQ(chmod(".", 0755), 0);
  DocumentPtr document = makeDocument("AMuchLongerRootElement");
  ASSERT_GT(documentBytes("AMuchLongerRootElement").size(), previous.size() + 20);
  int result = runUnprivileged([&] {
    int probe = open("locked/probe", O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (probe >= 0) return static_cast<int>(kPermissionsIgnored);
    std::signal(SIGXFSZ, SIG_IGN);
    rlim_t limit = previous.size() + 10;
    struct rlimit size = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) return 2;
    return saveDocumentAtomically(document.get(), "locked/Save.xml");
  });
  if (result == kPermissionsIgnored) {
    GTEST_SKIP() << "permission checks do not apply to this process";
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(readFile("locked/Save.xml"), previous);
  EXPECT_EQ(fileCount("locked"), 1);
}

namespace {

// A file outside the working folder that no save may touch: its bytes and its modification
// time (set far in the past, so that any write shows) are compared after the save.
struct Sentinel {
  std::string path;
  std::string bytes;
  struct timespec modified;
};

Sentinel makeSentinel(const std::string& path) {
  Sentinel sentinel = {path, "export PATH=/usr/bin\n", {1000000000, 0}};
  writeFile(path, sentinel.bytes);
  const struct timespec times[2] = {sentinel.modified, sentinel.modified};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  return sentinel;
}

bool untouched(const Sentinel& sentinel) {
  struct stat status;
  return stat(sentinel.path.c_str(), &status) == 0 && readFile(sentinel.path) == sentinel.bytes &&
         status.st_mtim.tv_sec == sentinel.modified.tv_sec &&
         status.st_mtim.tv_nsec == sentinel.modified.tv_nsec;
}

// Plays in the folder "play" of the test's own folder, beside a folder "outside".
struct PlayFolder {
  std::filesystem::path home = std::filesystem::current_path();
  PlayFolder() {
    std::filesystem::create_directories("outside");
    std::filesystem::create_directories("play/data");
    std::filesystem::current_path("play");
  }
  ~PlayFolder() { std::filesystem::current_path(home); }
};

}  // namespace

// A game may ship a save as a link. The writer follows it only to a file whose folder, by its
// real path, lies in the working folder: a link out of the folder, by an absolute name, by
// "..", at the end of a chain or through a linked folder, and a dangling one that would make a
// file out there, fail the save with nothing written; a chain that ends inside still works.
TEST(SaveFile, NeverWritesThroughALinkOutOfTheWorkingFolder) {
  PlayFolder play;
  const std::string outside = (play.home / "outside").string();
  const std::string inside = std::filesystem::current_path().string();
  Sentinel profile = makeSentinel("../outside/.profile");
  ASSERT_EQ(symlink("../outside", "linked"), 0);
  struct Link {
    std::string path;
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;  // the first is the save
    const char* written;      // the file inside that the save replaces, or null: refused
  };
  const Case cases[] = {
      {"absolute", {{"GlobalSave.xml", outside + "/.profile"}}, nullptr},
      {"up and out", {{"LocalSave01.xml", "../outside/.profile"}}, nullptr},
      {"dangling", {{"QuickSave.xml", "../outside/made.xml"}}, nullptr},
      {"dangling absolute", {{"ReadSet.xml", outside + "/made.xml"}}, nullptr},
      {"chain out",
       {{"WindowScale.xml", "data/hop.xml"}, {"data/hop.xml", "../../outside/.profile"}},
       nullptr},
      {"linked folder", {{"LocalSave02.xml", "linked/.profile"}}, nullptr},
      {"chain back in",
       {{"LocalSave03.xml", "../outside/hop.xml"},
        {"../outside/hop.xml", inside + "/data/Real.xml"}},
       "data/Real.xml"},
  };
  writeFile("data/Real.xml", "old");
  DocumentPtr document = makeDocument("New");
  for (const Case& c : cases) {
    for (const Link& link : c.links) ASSERT_EQ(symlink(link.text.c_str(), link.path.c_str()), 0);
    const std::string save = c.links[0].path;
    std::string logged = logWrittenDuring(true, [&] {
      EXPECT_EQ(saveDocumentAtomically(document.get(), save.c_str()), c.written ? 0 : 1) << c.what;
    });
    EXPECT_TRUE(untouched(profile)) << c.what;
    EXPECT_FALSE(fileExists("../outside/made.xml")) << c.what;
    for (const Link& link : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(link.path)) << c.what;
      EXPECT_EQ(std::filesystem::read_symlink(link.path).string(), link.text) << c.what;
    }
    if (c.written) {
      EXPECT_EQ(readFile(c.written), documentBytes("New")) << c.what;
      EXPECT_EQ(logged, "") << c.what;
    } else {
      EXPECT_EQ(logged, "tirnel: " + save +
                            ": error P701: the save could not be written: the "
                            "save leads out of the working folder\n")
          << c.what;
    }
  }
  EXPECT_EQ(temporaryCount(".."), 0);
}

// Under a file size limit the system stops a write past it with SIGXFSZ, which the program
// ignores; the write then fails as on a full disk, and the save fails with the old file kept
// and no temporary file left.
TEST(SaveFile, AFileSizeLimitFailsTheSaveAsAFullDiskDoes) {
  const std::string previous = "<?xml version=\"1.0\"?>\n<Old>kept</Old>\n";
  writeFile("Save.xml", previous);
  DocumentPtr document = makeDocument("AMuchLongerRootElement");
  ChildResult result = runInChild(
      [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlim_t limit = previous.size() + 10;
        struct rlimit size = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) return 2;
        return saveDocumentAtomically(document.get(), "Save.xml");
      },
      30);
  EXPECT_TRUE(result.exited) << describe(result, 30);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readFile("Save.xml"), previous);
  EXPECT_EQ(fileCount(), 1);
}
