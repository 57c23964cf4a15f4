// The library's five languages: the name a request gives, and one text per language.
#pragma once

#include <string>
#include <string_view>

namespace listexport {

// The languages of the library's texts. Anything but the four names is Spanish.
enum class Language { Spanish, Holland, German, English, Portuguese };
Language languageOf(std::string_view lenguaje);

// One text per language.
struct LanguageTexts {
    std::string spanish;
    std::string holland;
    std::string german;
    std::string english;
    std::string portuguese;
    const std::string& in(Language language) const;
};

// The caption of the save dialog in a language.
std::string saveCaption(Language language);
// The toolkit's name of a language ("es", "nl", "de", "en", "pt"), for its own dialogs.
std::string toolkitLanguage(Language language);

}  // namespace listexport
