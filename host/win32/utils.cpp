/*
 * Start-up helpers for the console and the command line. The arguments are split by the shell's
 * rules, and each is converted to UTF-8 by one call that measures and a second that fills.
 */
#include "utils.h"

#include "embedder_api.h"

// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <io.h>
#include <iostream>

void createAndAttachConsole()
{
    if (!AllocConsole())
        return;
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    if (embedderApi().resyncOutputStreams)
        embedderApi().resyncOutputStreams();
}

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    // An argument that is not valid UTF-16 becomes an empty entry, so the ones after it keep their
    // positions.
    for (int i = 1; i < count; ++i)
        result.push_back(utf8FromUtf16(arguments[i]));
    LocalFree(arguments);
    return result;
}

std::string utf8FromUtf16(const wchar_t *text)
{
    if (!text)
        return {};
    // The length includes the terminating zero (input length -1).
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 means the conversion failed, 1 that there is only the terminator.
    if (length <= 1)
        return {};
    // For "ab" the length is 3 and the string holds 2; the terminator lands on the string's own.
    std::string result(size_t(length - 1), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, result.data(), length, nullptr, nullptr) == 0)
        return {};
    return result;
}
