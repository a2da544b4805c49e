// The scale is read as the comforts' settings are: a whole number, blanks around it allowed.
#include "persistence/window_choice.h"

#include <cstdio>
#include <cstring>

#include "core/number_text.h"
#include "persistence/save_document.h"
#include "persistence/save_file.h"
#include "resources/xml_query.h"

namespace {

constexpr int kLowestScale = 1;
constexpr int kHighestScale = 3;

}  // namespace

int loadWindowScale(const char* path) {
  XmlQuery* query = path ? xmlQueryOpenFile(path) : nullptr;
  if (!query) return 0;
  // Stays 0 unless every check below passes, so a missing root, absent text and a refused number
  // all end alike.
  int scale = 0;
  if (xmlQuerySelect(query, "/WindowScale") == 0 && xmlQueryCount(query) > 0) {
    const char* text = nodeText(xmlQueryItem(query, 0));
    const NumberRule rule = {NumberWholeText, NumberRefuse, kLowestScale, kHighestScale};
    long long value = 0;
    // Trailing blanks are cut from the length, not from the text: "2" followed by a space and a
    // newline has length 3 and is read as 1 character. Null text gets length 0 and never reaches
    // readDecimal.
    size_t length = text ? std::strlen(text) : 0;
    while (length > 0 && std::strchr(" \t\r\n", text[length - 1])) --length;
    if (text && readDecimal(text, length, rule, &value) == NumberRead) {
      scale = static_cast<int>(value);
    }
  }
  xmlQueryClose(query);
  return scale;
}

int saveWindowScale(int scale, const char* path) {
  if (!path || scale < kLowestScale || scale > kHighestScale) return 1;
  DocumentPtr document = newSaveDocument("WindowScale");
  if (!document) return 1;
  // The range check above keeps the number to one digit, so it fits with its terminator.
  char digits[4];
  std::snprintf(digits, sizeof digits, "%d", scale);
  xmlNodePtr root = xmlDocGetRootElement(document.get());
  xmlNodePtr text = xmlNewText(xmlText(digits));
  if (!text) return 1;
  // Until this call succeeds the node belongs to this function and must be freed here; afterwards
  // it belongs to the document's tree.
  if (!xmlAddChild(root, text)) {
    xmlFreeNode(text);
    return 1;
  }
  return saveDocumentAtomically(document.get(), path) == 0 ? 0 : 1;
}
