/*
 * Keeps a copy of the program's arguments and answers lookups of options by name, so
 * SetCommandLine has to run before a lookup can find anything.
 */
#include "agendrix/CommandLineHelper.h"

#include <algorithm>
#include <string>
#include <vector>

namespace CommandLineHelper {

namespace {

std::vector<std::string> g_arguments;

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowered(x) == lowered(y); });
}

bool isPresent(const ShortString& name)
{
    const std::string exact = "-" + name.str();
    return std::find(g_arguments.begin(), g_arguments.end(), exact) != g_arguments.end();
}

}   // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    // Replaces the arguments of an earlier call; a negative count gives an empty list.
    g_arguments.assign(argv, argv + std::max(argc, 0));
}

bool GetCommandLineArgument(const ShortString& name, ShortString& value)
{
    value.clear();
    // Presence needs the exact case, the search below does not: -Events 7 -events 30 gives 7,
    // while -Events 7 alone counts as absent.
    if (!isPresent(name))
        return false;
    for (size_t i = 1; i + 1 < g_arguments.size(); ++i) {
        const std::string& argument = g_arguments[i];
        if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/'))
            continue;
        if (!equalIgnoringCase(std::string_view(argument).substr(1), name.view()))
            continue;
        // Taken as it is even with a leading dash, so -events -5 gives -5.
        const std::string& next = g_arguments[i + 1];
        if (next.empty()) {
            ++i;   // an empty value is no value: look further on
            continue;
        }
        value = ShortString(next);
        break;
    }
    return true;
}

bool GetCommandLineArgument(const ShortString& name)
{
    return isPresent(name);
}

}   // namespace CommandLineHelper
