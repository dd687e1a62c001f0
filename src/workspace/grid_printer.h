#pragma once

class QPrinter;

namespace calimor {

class WorkspaceGrid;

// Printing of a grid's rows: every shown column, bold headers, one table paginated over the
// printer's pages.
int printGridRows(const WorkspaceGrid& grid, QPrinter* printer);  // returns the page count
void printGridWithDialog(WorkspaceGrid& grid);
void previewGrid(WorkspaceGrid& grid);

}  // namespace calimor
