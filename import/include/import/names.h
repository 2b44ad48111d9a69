// Names of imports: the title a file name gives, and the identifier a Notion
// export appends to its file names; with the small ASCII helpers the readers
// share.
#pragma once

#include <string>
#include <string_view>

namespace velisk::import {

// "my_novel-draft.docx" -> "My novel draft": the known extension removed, runs
// of "-" and "_" made one blank, blanks collapsed, the first character upper
// case; nothing left gives "Import". The result is NFC.
std::string titleFromFileName(std::string_view fileName);

// "Chapter 1 0123456789abcdef0123456789abcdef" -> "Chapter 1".
std::string stripNotionId(std::string_view name);

// The last path segment after "/" or "\".
std::string_view baseName(std::string_view path);

// The letters and digits after the last ".", lower case; "" when there is none.
std::string extensionOf(std::string_view name);

// ASCII lower case.
std::string asciiLower(std::string_view s);

// Every run of ASCII white space (space, tab, line and page breaks) made one
// blank, none at either end.
std::string collapseBlanks(std::string_view text);

}  // namespace velisk::import
