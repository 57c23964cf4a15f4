/*
 * Maps the language name a request gives to one of five languages and picks the text for each
 * language; any unknown name is treated as Spanish.
 */
#include "export/frame/language.h"

#include "platform/core/text.h"

namespace listexport {

Language languageOf(std::string_view lenguaje) {
    // Only trailing blanks are clipped, and the comparison is exact and case-sensitive, so
    // "english" or an empty name gives Spanish.
    const std::string_view name = core::clip(lenguaje);
    if (name == "Holland") return Language::Holland;
    if (name == "German") return Language::German;
    if (name == "English") return Language::English;
    if (name == "Portuguese") return Language::Portuguese;
    return Language::Spanish;
}

// Spanish, and any value outside the four cases, falls through to the Spanish text.
const std::string& LanguageTexts::in(Language language) const {
    switch (language) {
    case Language::Holland: return holland;
    case Language::German: return german;
    case Language::English: return english;
    case Language::Portuguese: return portuguese;
    case Language::Spanish: break;
    }
    return spanish;
}

std::string saveCaption(Language language) {
    switch (language) {
    case Language::Holland: return "Opslaan als...";
    case Language::English: return "Save As...";
    case Language::German: return "Speichern unter ...";
    // Portuguese has no case of its own here and gets the Spanish caption.
    default: return "Guardar como...";
    }
}

std::string toolkitLanguage(Language language) {
    switch (language) {
    case Language::Holland: return "nl";
    case Language::English: return "en";
    case Language::German: return "de";
    case Language::Portuguese: return "pt";
    default: return "es";
    }
}

}  // namespace listexport
