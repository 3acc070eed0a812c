#pragma once
// The two certificate outputs a command, a button or a job asks for.

enum class OutputKind {
    Print,      // preview or printer (or the pages handed back, for chosen rows)
    WebExport   // one PDF per athlete and the results page
};
