#pragma once
// Printing a report or the pages of an archive: the print dialog (or a seam that decides in
// its place), then the printer, a file or an archive.

#include "PrintDialog.h"
#include "Report.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <type_traits>

class QPrinter;

namespace report {

class TArchivedReport;

// Lets tests (and tools) decide instead of the print dialog: return false to cancel. A seam
// may take the whole setup, or (for the printer alone) the printer and the page count. The
// default shows the print dialog: the choice of output first, then, for the printer, the
// printer dialog with a page range.
class PrintSetupSeam {
public:
    PrintSetupSeam() = default;
    PrintSetupSeam(std::nullptr_t) {}
    template <class F>
        requires std::is_invocable_r_v<bool, F &, TPrintSetup &>
    PrintSetupSeam(F f) : m_seam(std::move(f)) {}
    template <class F>
        requires(!std::is_invocable_r_v<bool, F &, TPrintSetup &> && std::is_invocable_r_v<bool, F &, QPrinter &, int>)
    PrintSetupSeam(F f)
        : m_seam([f = std::move(f)](TPrintSetup &setup) mutable { return f(setup.Printer, setup.PageCount); })
    {
    }
    explicit operator bool() const { return bool(m_seam); }
    bool operator()(TPrintSetup &setup) const { return m_seam(setup); }

private:
    std::function<bool(TPrintSetup &)> m_seam;
};
PrintSetupSeam SetPrintSetupSeam(PrintSetupSeam seam);

// Produces the report to the device of its DeviceType: "Screen" into the attached viewer,
// "Printer" as Print does.
void PrintToDevices(TReport &report);
// Produces the report, then the print dialog (or its seam) and the printer or the file chosen
// there. Returns false when the dialog was cancelled; writtenTo, when given, gets the file
// written (the file, the archive, or the printer's output file), empty for paper.
bool Print(TReport &report, QString *writtenTo = nullptr);
// The print dialog (or its seam) for pages read back from an archive: the printer, a PDF file
// or another archive. Returns false when the dialog was cancelled; writtenTo as for Print.
bool PrintArchive(const TArchivedReport &archive, QString *writtenTo = nullptr);

} // namespace report
