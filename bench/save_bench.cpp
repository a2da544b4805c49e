// Saving and loading a local save slot of a typical game state (ten local variables, five
// layers, a message of a few lines), each beside a bare libxml2 write or read of the same
// document in the same run. The save includes what makes it safe: the temporary file, its
// sync, the read-back check, the rename and the directory sync. Reading a slot's name for the
// slot lists streams the file: it is measured on a save as large as the typical game's cap
// allows, beside libxml2 building the same document whole, as the name was once read.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "persistence/local_save.h"
#include "persistence/save_caps.h"
#include "script/containers.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

void writeText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A game folder in a fresh temporary directory (the working directory from now on) and a
// script context made from it, stopped at its first message.
ScriptContext* typicalGame() {
  static ScriptContext* context = nullptr;
  if (context) return context;
  char folder[] = "/tmp/tirnel-save-bench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  if (system("mkdir -p ta") != 0) std::abort();
  std::string layers = "<LayerList>";
  const char* names[] = {"bg", "left", "center", "right", "effect"};
  for (int i = 0; i < 5; ++i) {
    layers += std::string("<Layer><name>") + names[i] + "</name><priority>" + std::to_string(i) +
              "</priority><x>0</x><y>0</y><width>640</width>" + "<height>480</height></Layer>";
  }
  writeText("ta/Layers.xml", layers + "</LayerList>");
  std::string variables = "<VariableList>";
  std::string start;
  for (int i = 0; i < 10; ++i) {
    variables += "<variable type=\"local\">flag" + std::to_string(i) + "</variable>";
    start += "#variable flag" + std::to_string(i) + "=" + std::to_string(i * 37) + "\n";
  }
  writeText("ta/Variables.xml",
            variables + "<variable type=\"global\">plays</variable>" + "</VariableList>");
  start +=
      "#bg room.png\n#left mio_smile.png\n#right ren_normal.png\n#music theme.ogg\n"
      "#title \"The Lighthouse\"\n#chapter \"Chapter 2: Night\"\n#textbox 20,330,600,140\n"
      "@Mio: The lamp has turned every night for a hundred years, and tonight it turns for "
      "us - shall we stay until the morning comes over the sea?.\n";
  writeText("ta/start", start);
  context = createScript("ta");
  if (!context) std::abort();
  return context;
}

void BM_SaveLocal(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  for (auto _ : state) saveLocalSave(context, 0);
}
BENCHMARK(BM_SaveLocal)->Unit(benchmark::kMicrosecond);

void BM_SaveLocalReference(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  saveLocalSave(context, 0);
  xmlDocPtr document = xmlReadFile("LocalSave00.xml", nullptr, XML_PARSE_NONET);
  for (auto _ : state) benchmark::DoNotOptimize(xmlSaveFile("Bare.xml", document));
  xmlFreeDoc(document);
}
BENCHMARK(BM_SaveLocalReference)->Unit(benchmark::kMicrosecond);

void BM_LoadLocal(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  saveLocalSave(context, 0);
  for (auto _ : state) benchmark::DoNotOptimize(loadLocalSave(context, 0));
}
BENCHMARK(BM_LoadLocal)->Unit(benchmark::kMicrosecond);

void BM_LoadLocalReference(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  saveLocalSave(context, 0);
  for (auto _ : state) {
    xmlDocPtr document = xmlReadFile("LocalSave00.xml", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(document);
    xmlFreeDoc(document);
  }
}
BENCHMARK(BM_LoadLocalReference)->Unit(benchmark::kMicrosecond);

// A slot file of layer lines, as large as the game's cap allows, named "Large".
const char* largeSave(ScriptContext* context) {
  static const char* const path = "LocalSave09.xml";
  static bool written = false;
  if (written) return path;
  const std::string head = "<LocalSave><LayerList>\n";
  const std::string line = "\t\t<layer name=\"bg\">room.png</layer>\n";
  const std::string tail = "</LayerList>\n\t<saveName>Large</saveName>\n</LocalSave>\n";
  std::string text = head;
  while (text.size() + line.size() + tail.size() <= static_cast<size_t>(localSaveCap(context))) {
    text += line;
  }
  writeText(path, text + tail);
  written = true;
  return path;
}

void BM_ReadLargeSaveName(benchmark::State& state) {
  ScriptContext* context = typicalGame();
  const char* path = largeSave(context);
  TextBuffer* name = createTextBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(readSaveNameFrom(context, name, path));
  if (std::string(textBufferData(name)) != "Large") state.SkipWithError("the name was not read");
  destroyTextBuffer(name);
}
BENCHMARK(BM_ReadLargeSaveName)->Unit(benchmark::kMillisecond);

void BM_ReadLargeSaveNameReference(benchmark::State& state) {
  const char* path = largeSave(typicalGame());
  for (auto _ : state) {
    xmlDocPtr document = xmlReadFile(path, nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(document);
    xmlFreeDoc(document);
  }
}
BENCHMARK(BM_ReadLargeSaveNameReference)->Unit(benchmark::kMillisecond);

}  // namespace
