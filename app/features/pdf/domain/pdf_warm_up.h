#pragma once

class QObject;

// The first document a process draws pays for reading the fonts and setting up the PDF writer,
// several times what any later one costs. Drawing a small throwaway invoice once the app has started
// and is waiting for its user moves that cost to where nobody waits for it.
namespace PdfWarmUp {

// Draws the throwaway invoice now, once per process; later calls do nothing.
void run();

// Runs it a moment after start-up, unless `owner` is gone by then.
void whenIdle(QObject *owner);

} // namespace PdfWarmUp
