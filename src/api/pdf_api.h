#pragma once

#include "pdf/document.h"

#include <QString>

#include <QCoro/QCoroTask>

// Saving a report into the user's documents folder, and opening a file the
// program wrote there (the report, the work list) in the system's application.
class PdfApi
{
public:
    // Lays out `document` and writes it as "<folder>/<fileName>" (`folder` is the
    // user's documents folder; empty when it cannot be determined); yields that
    // path. The name must be one plain file name that Windows accepts; a
    // refused name, an unknown documents folder, a layout error or a failed write
    // end the task with the error. The file is written beside the target and
    // renamed over it only when complete, so a failure leaves an earlier report of
    // that name as it was; an earlier report is otherwise replaced.
    static QCoro::Task<QString> saveDocument(QString fileName, pdf::Document document, QString folder);

    // Hands the file (a report, a work list: any type) to the system's default
    // application for its type; completes once the request is handed over.
    static QCoro::Task<> openFile(QString path);

    // Why Windows would refuse `fileName` as the name of a file in a folder;
    // empty when it is accepted. Applied on every system, so reports keep names
    // that survive being copied to Windows.
    static QString fileNameProblem(const QString &fileName);
};
