#pragma once

#include <string>
#include <vector>

// Opens a new console and points standard output and standard error at it.
void createAndAttachConsole();

// The process's command-line arguments after the program name, UTF-8. Empty
// when the command line cannot be split.
std::vector<std::string> commandLineArguments();

// Strict UTF-16 to UTF-8: text that is not valid UTF-16 (a lone surrogate)
// becomes the empty text instead of being patched up.
std::string utf8FromUtf16(const wchar_t *text);
