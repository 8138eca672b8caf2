/*
 * Parses the effect's display texts in place within a fixed buffer size, and asks the effect about
 * capabilities. trimleft and valueOnly shift text left with memmove and cut it with a zero, and
 * getAsFloat then tells whether what remains is one whole number.
 */
#include "VST3WrapTexts.h"

#include <cstdlib>
#include <cstring>

namespace Steinberg {
namespace Vst {

void trimleft(char* text, int size, bool dashIfEmpty)
{
    int blanks = 0;
    while (blanks < size && text[blanks] == ' ')
        ++blanks;
    if (blanks == size)
    {
        if (size > 0)
            text[0] = 0;
        return;
    }
    if (blanks > 0)
        std::memmove(text, text + blanks, static_cast<size_t>(size - blanks));
    if (dashIfEmpty && text[0] == 0)
    {
        text[0] = '-';
        if (size > 1)
            text[1] = 0;
    }
}

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

void valueOnly(char* text, int size)
{
    int start = 0;
    while (start < size && text[start] != 0 && !isDigit(text[start]) && text[start] != '-')
        ++start;
    if (start >= size)
    {
        if (size > 0)
            text[0] = 0;
        return;
    }
    if (text[start] == 0)
    {
        text[0] = 0;
        return;
    }
    if (start > 0)
        std::memmove(text, text + start, static_cast<size_t>(size - start));
    // The moved tail leaves the last `start` positions unread: end the text there at the latest.
    const int length = size - start;
    // One leading minus is kept, then digits and points, so "-12.5 dB" is cut at the blank, index
    // 5.
    int i = text[0] == '-' ? 1 : 0;
    while (i < length && (isDigit(text[i]) || text[i] == '.'))
        ++i;
    if (i < length)
        text[i] = 0;
    else if (start > 0)
        text[length] = 0;
    // A lone minus, as from "-- dB", is no number and becomes empty.
    if (text[0] == '-' && text[1] == 0)
        text[0] = 0;
}

bool getAsFloat(char* text, float* value)
{
    if (text[0] == 0)
        return false;
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    *value = parsed;
    // The value is stored even when trailing characters make the answer false.
    return end && *end == 0;
}

bool _canDo(AudioEffectX* effect, const char* text)
{
    // The effect's canDo takes a modifiable text.
    char* copy = strdup(text);
    if (!copy)
        return false;
    const VstInt32 answer = effect->canDo(copy);
    std::free(copy);
    return answer > 0;
}

} // namespace Vst
} // namespace Steinberg
