// Recognition of chapter-like titles ("Chapitre vingt et un", "Part Two",
// "XIV.", "Prologue"), used when compiling and when splitting imports into
// chapters. Pure functions over a title; the UTF-8 forms convert and call the
// UTF-16 ones.
#pragma once

#include <string_view>

namespace velisk::model {

enum class ChapterTitleKind { kNone, kPart, kChapter, kRoman };
// "part", "chapter", "roman", or "" for none.
std::string_view chapterTitleKindName(ChapterTitleKind kind);

// The kind of the trimmed title: none when empty or longer than 80 units; "part"
// for an ordinal and a part word, or a part word, a number and a title tail;
// "chapter" for a prologue word, or a chapter word, a number and a title tail;
// "roman" for a well-formed upper-case Roman numeral with an optional ".".
ChapterTitleKind chapterTitleKind(std::u16string_view title);
// chapterTitleKind is "chapter" or "roman".
bool isChapterTitle(std::u16string_view title);
// Starts like a chapter heading ("Chapter 3", "Chapter1", "Épilogue", "IV. ...").
bool hasChapterLabel(std::u16string_view title);
// Starts like a part heading ("Part 2", "Livre III", "Second book").
bool hasPartLabel(std::u16string_view title);
// Starts with a prologue or epilogue word.
bool isPrologueTitle(std::u16string_view title);
// A part label, a chapter-word label, or a short upper-case Roman number label.
bool hasAnyLabel(std::u16string_view title);

ChapterTitleKind chapterTitleKind(std::string_view utf8Title);
bool isChapterTitle(std::string_view utf8Title);
bool hasChapterLabel(std::string_view utf8Title);
bool hasPartLabel(std::string_view utf8Title);
bool isPrologueTitle(std::string_view utf8Title);
bool hasAnyLabel(std::string_view utf8Title);

}  // namespace velisk::model
