// The template functions the album export adds to its parser: "progress",
// "htmlescape", "xmlescape", "filename", "filepath" and "replace", and the
// process-wide callback slots the host fills through the exports.
//
// The functions have the one UserFunction signature, so the export registers
// them like any other function; the general engine does not know them. The
// slots are reached through accessors (defined in callback_slots.cpp) so that
// "progress" can call the host without depending on the exported interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/builtins/table_builtins.h"

namespace KIV {

// The host's callbacks: progress (kind, first value, second value) and one
// message text, valid only during the call.
using ProgressCallBackFunc = void (*)(int32_t kind, int32_t first, int32_t second);
using CommentCallBackFunc = void (*)(const char* message);

// The slots themselves; null means "not set".
ProgressCallBackFunc& progressSlot();
CommentCallBackFunc& commentSlot();
// Whether the messages of macro bodies are sent too (false unless asked).
bool& macroMessagesSlot();

// In registration order.
extern const NamedFunction kHostFunctions[];
extern const std::size_t kHostFunctionCount;

// Reads a number as the C library's atof does (white space, sign, digits,
// decimal part, exponent; 0 when the text does not start like one) and
// truncates it toward zero, clamped to the 32-bit range.
int32_t decimalTextToInt32(const char* text);

}  // namespace KIV
