/*
 * Names each text by a row, and one function turns a row and a locale into the string to show.
 */
#pragma once
// The texts of the diagnostics page and its connection-help entry, in the
// three languages of the diagnostics views.
#include <QLocale>
#include <QString>

namespace verdane {

// A new row needs a case with three wordings in diagnosticPageText; without one the function
// returns an empty string.
enum class DiagnosticPageText {
    summaryRunning,
    summaryPassed,
    summaryPartial,
    summaryAttention,
    summaryIncomplete,
    summaryNotRun,
    detailRunning,
    detailPassed,
    detailPartial,
    detailAttention,
    detailIncomplete,
    detailNotRun,
    checkTime,
    copyButton,
    runButton,
    runButtonRunning,
    resultsHeading,
    passed,
    notPassed,
    recordsTitle,
    recordsSubtitle,
    retention,
    cannotSave,
    damagedFile,
    noEvents,
    saveButton,
    clearButton,
    copied,
    copyFailed,
    saveFailed,
    clearTitle,
    clearText,
    clearCancel,
    clearConfirm,
    stageClock,
    stageDns,
    stageTcp,
    stageTls,
    stageOther,
    entry,
    adviceNoPing,
    adviceService,
    adviceSecurity,
    adviceClock,
    adviceSlow,
    adviceComponent,
    adviceResponse,
    adviceGeneral,
};

// The result is a plain string that does not follow later language changes, so call again after
// one.
QString diagnosticPageText(const QLocale& locale, DiagnosticPageText row);

}  // namespace verdane
