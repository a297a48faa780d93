// Entry point of the application library (filled in by the application shell).
