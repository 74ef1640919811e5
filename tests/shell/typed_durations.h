// The durations that the window tests type into the boxes, and how each is put in. The
// command-line tests give zembrik-cli the same texts: it must print the total that the window
// shows for them.
#pragma once

enum class TypedInput { Keyboard, Messages };

struct TypedDuration {
    const char* hours;
    const char* minutes;
    const char* seconds;
    TypedInput input;   // typed on the keyboard, or set with WM_SETTEXT
    const char* why;
};

constexpr TypedDuration TYPED_DURATIONS[] = {
    { "1", "0", "0.7", TypedInput::Keyboard, "the sample: 3,600,000 + 700" },
    { "1", "1", "1", TypedInput::Keyboard, "every box counts" },
    { "", "", "", TypedInput::Keyboard, "empty boxes count as 0" },
    { "0", "1", "0.7", TypedInput::Messages, "60,000 + 699: truncated, not rounded" },
    { "-1.9", "1e1", "12abc", TypedInput::Messages, "text after a number is ignored" },
    { "596", "31", "23.647", TypedInput::Messages, "the largest total" },
    { "600", "0", "0", TypedInput::Messages, "out of range" },
};
