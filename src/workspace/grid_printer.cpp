#include "workspace/grid_printer.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

QString cellText(const WorkspaceGrid& grid, int row, int column) {
    switch (grid.cellKind(row, column)) {
    case CellKind::Check:
        return grid.isChecked(row, column) ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    case CellKind::Progress: {
        const ProgressCell cell = grid.progress(row, column);
        return cell.text;
    }
    default:
        return grid.text(row, column);
    }
}

QString tableHtml(const WorkspaceGrid& grid) {
    const GridModel* model = grid.cells();
    QList<int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid.isColumnHidden(c) && grid.columnWidth(c) > 0) columns.append(c);

    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    for (int c : columns) {
        html += QStringLiteral("<th>%1</th>")
                    .arg(model->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
    for (int r = 0; r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : columns)
            html += QStringLiteral("<td>%1</td>").arg(cellText(grid, r, c).toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

}  // namespace

int printGridRows(const WorkspaceGrid& grid, QPrinter* printer) {
    QTextDocument document;
    // Laid out on the printer's pages, so that the page count is the printed one.
    document.documentLayout()->setPaintDevice(printer);
    document.setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
    QFont font = grid.font();
    font.setPointSize(8);
    document.setDefaultFont(font);
    document.setHtml(tableHtml(grid));
    document.print(printer);
    return document.pageCount();
}

void printGridWithDialog(WorkspaceGrid& grid) {
    QPrinter printer;
    QPrintDialog dialog(&printer, &grid);
    if (dialog.exec() == QDialog::Accepted) grid.printRows(&printer);
}

void previewGrid(WorkspaceGrid& grid) {
    // Screen resolution: a preview at printer resolution costs hundreds of megabytes.
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog dialog(&printer, &grid);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &grid,
                     [&grid](QPrinter* target) { grid.printRows(target); });
    dialog.exec();
}

}  // namespace calimor
