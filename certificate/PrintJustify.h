#pragma once
// Horizontal alignment of a text component and of the text items recorded from it.

enum class PrintJustify {
    pjLeft,
    pjCenter,
    pjRight
};
