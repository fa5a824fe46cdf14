#pragma once
// The launch from the interface, shared by the run button and the drop zone's double click.

class QWidget;
class Window1;

namespace launcher {
// The used control takes the focus; with an application chosen, Window1::RunApp starts the launch,
// and once it has ended, whatever it did, the run label reads "Start Application <name>" and the
// run-label timer repeats. While a launch runs, another does not start.
void launchFromInterface(Window1 &window, QWidget *usedControl);
// Whether a launch has started and not yet ended.
bool launching();
} // namespace launcher
