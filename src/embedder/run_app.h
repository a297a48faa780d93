#pragma once

class QWidget;

namespace embedder {

// Hands the application's root widget to the view that runs the application and
// returns at once; the view takes ownership of the root. Without a view (a
// program that calls the entry point itself) the root is shown as a window of
// its own.
void runApp(QWidget *root);

} // namespace embedder
