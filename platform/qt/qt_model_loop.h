// Qt's own dialogs run inside the message model's loop, so that timers and
// the other windows' messages go on while they are open. Qt side only.
#pragma once

class QDialog;

// Shows the dialog application-modal and pumps the model until it is
// finished; its result (QDialog::Accepted or Rejected).
int RunInModelLoop(QDialog& dialog);
