/*
 * Builds the catalogue tables from the nine data texts compiled into the library and keeps one
 * process-wide instance, built on the first call to Tables. BuildTables runs the loading steps in
 * an order the later steps rely on: choices look up the value lists, and encoder settings check
 * preset keys.
 */
#include "catalogue/tables.h"

#include <stdexcept>

#include "catalogue/data_files.h"

namespace catalogue::detail {

namespace {
std::string_view embedded(std::string_view name) {
  const std::optional<std::string_view> text = EmbeddedFile(name);
  // A data file that is not compiled in stops the build with this error.
  if (!text) throw std::runtime_error(std::string(name) + ": not compiled in");
  return *text;
}
}  // namespace

TDataTexts EmbeddedTexts() {
  return {embedded("categories.tsv"),   embedded("presets.tsv"),     embedded("defaults.tsv"),
          embedded("defaults_own.tsv"), embedded("corrections.tsv"), embedded("value_lists.tsv"),
          embedded("choices.tsv"),      embedded("choices_own.tsv"), embedded("encoder_settings.tsv")};
}

TTables BuildTables(const TDataTexts& texts) {
  TTables tables;
  LoadCategories(texts.Categories, tables);
  LoadPresets(texts.Presets, tables);
  LoadDefaults(texts, tables);
  LoadValueLists(texts.ValueLists, tables);
  LoadChoices(texts, tables);
  LoadEncoderSettings(texts.EncoderSettings, tables);
  return tables;
}

const TTables& Tables() {
  static const TTables tables = BuildTables(EmbeddedTexts());
  return tables;
}

}  // namespace catalogue::detail
