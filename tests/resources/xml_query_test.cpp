#include "resources/xml_query.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>

#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/archive_fixture.h"
#include "support/counting_archive.h"
#include "support/diagnostic_log.h"
#include "support/files.h"
#include "support/gzip_builder.h"

namespace {

// True when the query was made; it is closed again.
bool keep(XmlQuery* query) {
  xmlQueryClose(query);
  return query != nullptr;
}

std::string textOf(xmlNodePtr node) {
  const char* text = nodeText(node);
  return text ? text : "<none>";
}

const char* kLayers =
    "<?xml version=\"1.0\"?>\n"
    "<Layers>\n"
    "\t<Layer name=\"bg\" priority=\"1\">back</Layer>\n"
    "\t<Layer name=\"chara\" priority=\"5\" name2=\"\">front</Layer>\n"
    "</Layers>\n";

TEST(XmlQuery, SelectsNodesAndReadsTheirTextAndAttributes) {
  writeFile("Layers.xml", kLayers);
  XmlQuery* query = xmlQueryOpenFile("Layers.xml");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(xmlQuerySelect(query, "/Layers/Layer"), 0);
  ASSERT_EQ(xmlQueryCount(query), 2);
  EXPECT_EQ(textOf(xmlQueryItem(query, 0)), "back");
  EXPECT_STREQ(nodeAttribute(xmlQueryItem(query, 1), "name"), "chara");
  EXPECT_STREQ(nodeAttribute(xmlQueryItem(query, 1), "priority"), "5");
  EXPECT_EQ(nodeAttribute(xmlQueryItem(query, 1), "Name"), nullptr);
  EXPECT_EQ(nodeAttribute(xmlQueryItem(query, 1), "missing"), nullptr);
  EXPECT_STREQ(nodeAttribute(xmlQueryItem(query, 1), "name2"), "");
  EXPECT_EQ(xmlQueryItem(query, 2), nullptr);

  // A selection that matches nothing leaves none, though the one before matched.
  EXPECT_EQ(xmlQuerySelect(query, "/Layers/Missing"), 1);
  EXPECT_EQ(xmlQueryCount(query), 0);
  EXPECT_EQ(xmlQueryItem(query, 0), nullptr);
  EXPECT_EQ(xmlQuerySelect(query, "count(/Layers/Layer)"), 1);  // not a node set
  EXPECT_EQ(xmlQuerySelect(query, "/Layers/[broken"), 1);
  EXPECT_EQ(xmlQueryCount(query), 0);
  ASSERT_EQ(xmlQuerySelect(query, "/Layers/node()"), 0);
  EXPECT_EQ(xmlQueryCount(query), 5);  // the whitespace text nodes between the elements too
  EXPECT_EQ(nodeText(xmlQueryItem(query, 0)), nullptr);
  xmlQueryClose(query);
  xmlQueryClose(nullptr);
  EXPECT_EQ(xmlQuerySelect(nullptr, "/"), 1);
  EXPECT_EQ(xmlQueryCount(nullptr), 0);
  EXPECT_EQ(nodeText(nullptr), nullptr);
  EXPECT_EQ(nodeAttribute(nullptr, "name"), nullptr);
}

TEST(XmlQuery, NodeTextIsTheFirstTextChildOnly) {
  writeFile("t.xml",
            "<r><ws>\n\t\t<child>x</child></ws><empty/><pair></pair><cdata><![CDATA[c]]></cdata>"
            "<comment><!-- c --></comment><after><!-- c -->text</after><amp>a&amp;b</amp>"
            "<nested><b>bold</b></nested></r>");
  XmlQuery* query = xmlQueryOpenFile("t.xml");
  ASSERT_NE(query, nullptr);
  struct Case {
    const char* element;
    const char* text;
  } cases[] = {{"ws", "\n\t\t"},    {"empty", "<none>"},   {"pair", "<none>"},
               {"cdata", "<none>"}, {"comment", "<none>"}, {"after", "text"},
               {"amp", "a&b"},      {"nested", "<none>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_EQ(xmlQuerySelect(query, (std::string("/r/") + c.element).c_str()), 0);
    ASSERT_EQ(xmlQueryCount(query), 1);
    EXPECT_EQ(textOf(xmlQueryItem(query, 0)), c.text);
  }
  xmlQueryClose(query);
}

TEST(XmlQuery, TextsComeBackInUtf8) {
  writeFile("latin.xml",
            std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>"));
  XmlQuery* query = xmlQueryOpenFile("latin.xml");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(xmlQuerySelect(query, "/r"), 0);
  EXPECT_EQ(textOf(xmlQueryItem(query, 0)), "caf\xc3\xa9");
  xmlQueryClose(query);
}

TEST(XmlQuery, MalformedOrMissingDocumentsGiveNoQuery) {
  writeFile("ta/bad.xml", "<Layers><Layer></Layers>");
  writeFile("ta/empty.xml", "");
  writeFile("ta/good.xml", "<ok/>");
  writeFile("bad.xml", "<unclosed");
  EXPECT_EQ(xmlQueryOpenFile("bad.xml"), nullptr);
  EXPECT_EQ(xmlQueryOpenFile("missing.xml"), nullptr);
  EXPECT_EQ(xmlQueryOpenFile("ta"), nullptr);  // a directory
  Archive* archive = openGameArchive("ta");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(xmlQueryOpenEntry(archive, "bad.xml"), nullptr);
  EXPECT_EQ(xmlQueryOpenEntry(archive, "empty.xml"), nullptr);
  EXPECT_EQ(xmlQueryOpenEntry(archive, "missing.xml"), nullptr);
  EXPECT_EQ(xmlQueryOpenEntry(nullptr, "good.xml"), nullptr);
  // Each failure closed its entry again.
  XmlQuery* query = xmlQueryOpenEntry(archive, "good.xml");
  EXPECT_NE(query, nullptr);
  xmlQueryClose(query);
  archiveDestroy(archive);
}

TEST(XmlQuery, EntriesAreReadWholeAndDecodedAndABusyArchiveIsLeftAlone) {
  writeFile("ta/Layers.xml", gzipBytes(kLayers));
  writeFile("ta/start", "@Good morning.");
  Archive* archive = openGameArchive("ta");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archiveOpenEntry(archive, "start"), ArchiveOk);
  EXPECT_EQ(archiveGetChar(archive), '@');
  EXPECT_EQ(xmlQueryOpenEntry(archive, "Layers.xml"), nullptr);
  EXPECT_EQ(readToEnd(archive), "Good morning.");
  archiveCloseEntry(archive);

  XmlQuery* query = xmlQueryOpenEntry(archive, "Layers.xml");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(xmlQuerySelect(query, "/Layers/Layer[@name='chara']"), 0);
  EXPECT_EQ(textOf(xmlQueryItem(query, 0)), "front");
  xmlQueryClose(query);
  EXPECT_EQ(readEntry(archive, "start"), "@Good morning.");
  archiveDestroy(archive);
}

TEST(XmlQuery, NoMemoryForTheBufferClosesTheEntry) {
  writeFile("ga", makeTar({{"a.xml", "<a/>"}}));
  Archive* archive = openGameArchive("ga");
  ASSERT_NE(archive, nullptr);
  failAllocation(1);
  EXPECT_EQ(xmlQueryOpenEntry(archive, "a.xml"), nullptr);
  failAllocation(0);
  XmlQuery* query = xmlQueryOpenEntry(archive, "a.xml");
  EXPECT_NE(query, nullptr);
  xmlQueryClose(query);
  archiveDestroy(archive);
}

// The gzip member of data with the size field of its trailer set to claimed.
std::string withClaimedSize(const std::string& data, uint32_t claimed) {
  std::string member = gzipBytes(data);
  for (int i = 0; i < 4; ++i) member[member.size() - 4 + i] = static_cast<char>(claimed >> (8 * i));
  return member;
}

// A gzip trailer says what its writer put there. The reader reads what the entry holds, in
// pieces that start at 64 KiB, never the claimed size at once, and an entry that claims more
// than the 64 MiB a document may take is not read at all. The layer delivers no more than its
// stream holds, so a claim beyond the data reads the document as it is; one short of it cuts
// the document.
TEST(XmlQuery, AClaimedSizeIsNotTrusted) {
  const std::string document = "<r>ok</r>";
  const struct {
    const char* what;
    uint32_t claimed;
    bool read;
    bool parses;
  } cases[] = {
      {"the true size", static_cast<uint32_t>(document.size()), true, true},
      {"a few bytes more", static_cast<uint32_t>(document.size() + 3), true, true},
      {"fewer bytes", 5, true, false},
      {"64 MiB", 64u << 20, true, true},
      {"64 MiB and a byte", (64u << 20) + 1, false, false},
      {"2 GiB", 0x7FFFFFFFu, false, false},
      {"a negative size", 0xFFFFFFF0u, false, false},
  };
  for (const auto& c : cases) {
    writeFile("ta/" + std::to_string(c.claimed), withClaimedSize(document, c.claimed));
  }
  Archive* inner = openGameArchive("ta");
  ASSERT_NE(inner, nullptr);
  // The largest read asked of the archive is as much as the reader had room for.
  CountingArchive* watch = countArchive(inner);
  ASSERT_NE(watch, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    watch->largestRead = 0;
    XmlQuery* query = xmlQueryOpenEntry(&watch->archive, std::to_string(c.claimed).c_str());
    EXPECT_EQ(query != nullptr, c.parses);
    EXPECT_EQ(watch->largestRead > 0, c.read);
    EXPECT_LE(watch->largestRead, 64 << 10);
    xmlQueryClose(query);
  }
  archiveDestroy(&watch->archive);
}

// A document larger than the first piece is read whole, over every kind of entry.
TEST(XmlQuery, ADocumentOfManyPiecesIsReadWhole) {
  std::string document = "<r>";
  for (int i = 0; i < 20000; ++i) document += "<item n=\"" + std::to_string(i) + "\"/>";
  document += "</r>";
  ASSERT_GT(document.size(), 4u * (64 << 10));
  for (ArchiveForm form : {ArchiveForm::Directory, ArchiveForm::Tar}) {
    SCOPED_TRACE(archiveFormName(form));
    const char* name = form == ArchiveForm::Directory ? "folder" : "tarred";
    writeArchive(name, form, {{"plain.xml", document}, {"packed.xml", gzipBytes(document)}});
    Archive* archive = openGameArchive(name);
    ASSERT_NE(archive, nullptr);
    for (const char* entry : {"plain.xml", "packed.xml"}) {
      SCOPED_TRACE(entry);
      XmlQuery* query = xmlQueryOpenEntry(archive, entry);
      ASSERT_NE(query, nullptr);
      ASSERT_EQ(xmlQuerySelect(query, "/r/item[last()]"), 0);
      EXPECT_STREQ(nodeAttribute(xmlQueryItem(query, 0), "n"), "19999");
      xmlQueryClose(query);
    }
    archiveDestroy(archive);
  }
}

// A save's name may be taken by a named pipe or another file that is no regular file: it reads
// as a missing save at once. A plain open of a pipe waits for a writer for good; should the
// reader wait, the test opens the pipe for writing itself to let it go, and fails.
TEST(XmlQuery, OnlyRegularFilesAreRead) {
  writeFile("save.xml", "<GlobalSave/>");
  ASSERT_EQ(mkfifo("GlobalSave.xml", 0600), 0);
  ASSERT_EQ(mkdir("folder.xml", 0700), 0);
  ASSERT_EQ(symlink("save.xml", "link.xml"), 0);
  ASSERT_EQ(symlink("GlobalSave.xml", "pipe-link.xml"), 0);
  const struct {
    const char* path;
    bool read;
  } cases[] = {{"save.xml", true},       {"link.xml", true},    {"GlobalSave.xml", false},
               {"pipe-link.xml", false}, {"folder.xml", false}, {"/dev/null", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto opened = std::async(std::launch::async, [&c] { return xmlQueryOpenFile(c.path); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the reader waits on the file";
      close(open(c.path, O_WRONLY | O_NONBLOCK));
    }
    XmlQuery* query = opened.get();
    EXPECT_EQ(query != nullptr, c.read);
    xmlQueryClose(query);
    auto streamed = std::async(std::launch::async, [&c] {
      static const char* const root[] = {"GlobalSave"};
      char* text = nullptr;
      return xmlStreamFirstText(c.path, kDocumentCeiling, root, 1, &text);
    });
    if (streamed.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the stream waits on the file";
      close(open(c.path, O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(streamed.get(), c.read ? 0 : 1);
  }
}

// Every attempt libxml2 makes to load something from outside the document.
int externalLoads = 0;
xmlExternalEntityLoader defaultLoader = nullptr;

xmlParserInputPtr countingLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
  ++externalLoads;
  return defaultLoader(url, id, context);
}

TEST(XmlQuery, ExternalEntitiesAndDtdsAreNeverRead) {
  writeFile("secret.txt", "SECRET");
  writeFile("outside.dtd", "<!ENTITY e \"FROM-DTD\">");
  writeFile("entity.xml",
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]>\n"
            "<r><a>&x;</a><b attr=\"1\">plain</b></r>");
  writeFile("dtd.xml",
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE r SYSTEM \"outside.dtd\">\n"
            "<r><a>&e;</a></r>");
  defaultLoader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(countingLoader);
  externalLoads = 0;
  for (const char* path : {"entity.xml", "dtd.xml"}) {
    SCOPED_TRACE(path);
    XmlQuery* query = xmlQueryOpenFile(path);
    if (!query) continue;  // refusing the document is as good
    xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(query->document));
    std::string content = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    EXPECT_EQ(content.find("SECRET"), std::string::npos);
    EXPECT_EQ(content.find("FROM-DTD"), std::string::npos);
    xmlQueryClose(query);
  }
  static const char* const kA[] = {"r", "a"};
  for (const char* path : {"entity.xml", "dtd.xml"}) {
    char* text = nullptr;
    (void)xmlStreamFirstText(path, kDocumentCeiling, kA, 2, &text);
    EXPECT_EQ(text, nullptr) << path;  // the only text of "a" is the entity's, never read
    engineFree(text);
  }
  xmlSetExternalEntityLoader(defaultLoader);
  EXPECT_EQ(externalLoads, 0);
}

TEST(XmlQuery, EntityExpansionBombIsNotExpanded) {
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    bomb += "<!ENTITY lol" + std::to_string(level) + " \"";
    std::string inner = level == 1 ? "&lol;" : "&lol" + std::to_string(level - 1) + ";";
    for (int i = 0; i < 10; ++i) bomb += inner;
    bomb += "\">\n";
  }
  bomb += "]>\n<lolz>&lol9;</lolz>\n";
  writeFile("bomb.xml", bomb);
  // Expanded, the document would hold 10^9 copies of "lol"; the parser's own limits refuse it.
  XmlQuery* query = xmlQueryOpenFile("bomb.xml");
  if (query) {
    ASSERT_EQ(xmlQuerySelect(query, "string(/lolz)"), 1);
    xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(query->document));
    EXPECT_LT(xmlStrlen(text), 1000);
    xmlFree(text);
  }
  xmlQueryClose(query);
  static const char* const kRoot[] = {"lolz"};
  char* text = nullptr;
  (void)xmlStreamFirstText("bomb.xml", kDocumentCeiling, kRoot, 1, &text);
  EXPECT_LT(text ? std::strlen(text) : 0, 1000u);
  engineFree(text);
}

// A document of more bytes than its kind's cap is refused, from a file, an entry of a folder
// or tar archive (by what it claims, so a forged claim is refused unread) and the stream, and
// the log names it and the cap; one of exactly the cap is read. No cap lifts the ceiling.
TEST(XmlQuery, ADocumentAboveItsCapIsRefusedAndNamed) {
  const std::string document = "<r><a>text</a></r>";
  const long size = static_cast<long>(document.size());
  writeFile("doc.xml", document);
  writeArchive("folder", ArchiveForm::Directory,
               {{"doc.xml", document}, {"huge.xml", withClaimedSize(document, (64u << 20) + 1)}});
  writeArchive("tarred", ArchiveForm::Tar, {{"doc.xml", document}});
  Archive* folder = openGameArchive("folder");
  Archive* tarred = openGameArchive("tarred");
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(tarred, nullptr);
  static const char* const kA[] = {"r", "a"};
  const std::function<bool(long)> opens[] = {
      [](long cap) { return keep(xmlQueryOpenFileWithin("doc.xml", cap)); },
      [&](long cap) { return keep(xmlQueryOpenEntryWithin(folder, "doc.xml", cap)); },
      [&](long cap) { return keep(xmlQueryOpenEntryWithin(tarred, "doc.xml", cap)); },
      [](long cap) {
        char* text = nullptr;
        int status = xmlStreamFirstText("doc.xml", cap, kA, 2, &text);
        bool read = status == 0 && text && std::string(text) == "text";
        engineFree(text);
        return read;
      },
  };
  for (const auto& open : opens) {
    EXPECT_TRUE(open(size));
    std::string log = logWrittenDuring(true, [&] { EXPECT_FALSE(open(size - 1)); });
    EXPECT_EQ(log, "tirnel: doc.xml: warning X606: the document is larger than " +
                       std::to_string(size - 1) +
                       " bytes, the most its kind may take, and is read as one that does not "
                       "parse\n");
  }
  std::string log = logWrittenDuring(
      true, [&] { EXPECT_EQ(xmlQueryOpenEntryWithin(folder, "huge.xml", 1L << 40), nullptr); });
  EXPECT_NE(log.find("huge.xml: warning X606: the document is larger than 67108864 bytes"),
            std::string::npos)
      << log;
  archiveDestroy(folder);
  archiveDestroy(tarred);
}

}  // namespace
