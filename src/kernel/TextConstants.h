#pragma once

#include "kernel/String.h"

// Process-wide texts used across the program.
namespace text {
inline const String kBackslash = u"\\";
inline const String kSlash = u"/";
inline const String kDoubleSlash = u"//";
inline const String kCrLf = u"\r\n";
inline const String kComma = u",";
inline const String kDot = u".";
inline const String kEllipsis = u"...";
inline const String kSemicolon = u";";
inline const String kSpace = u" ";
inline const String kStar = u"*";
inline const String kNewline = u"\n";
inline const String kDigits = u"0123456789";
inline const String kWhiteSpace = u" \t\r\n\f\v";
inline const String kTrueWords = u"1,是,true,True";
inline const String kFalseWords = u"0,否,false,False";
// The game's data directory relative to the program's directory.
inline const String kDataRoot = u"..\\..\\Data\\";
}  // namespace text
