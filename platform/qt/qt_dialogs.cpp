// Qt widgets for the dialogs of the model. A dialog widget is built once
// from the template, control by control at the template's pixel places; the
// model's control state is copied into the widgets whenever it changes, and
// every user action goes back to the model, which sends the procedure its
// message. Qt's own file and colour dialogs answer the choosers' requests
// while the model's loop keeps timers running.
#include "platform/qt/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

#include "platform/canvas.h"
#include "platform/dialogs_backend.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_input.h"
#include "platform/qt/qt_model_loop.h"
#include "platform/ui_backend.h"

namespace {

// How long one turn of a chooser's wait lets Qt's loop run.
constexpr int kChooserTurnMs = 50;

// QColor::fromRgb ignores the alpha byte of the pixel, so the colour is opaque whatever
// ColourToPixel puts there.
QColor ColourOf(uint32_t rgb) {
    return QColor::fromRgb(ColourToPixel(rgb));
}

uint32_t RgbOf(const QColor& colour) {
    return MakeColour(colour.red(), colour.green(), colour.blue());
}

// The control is a copy of the template's entry, so its style and id stay readable after the
// template is gone. The widget belongs to its Qt parent, the dialog, and this pointer does not own
// it.
struct ControlWidget {
    DialogControl control;
    QWidget* widget = nullptr;
};

class DialogWidget;
// The map does not own the widgets. A QPointer turns null when its widget is deleted, so an entry
// may outlive its widget and each user has to test for null.
std::map<WindowHandle, QPointer<DialogWidget>>& Dialogs() {
    static std::map<WindowHandle, QPointer<DialogWidget>> dialogs;
    return dialogs;
}

// State runs in a circle here: a user's action goes to the model by handle, the procedure decides,
// and Sync copies the outcome back into the widgets. The widgets hold no truth of their own, so a
// new control kind needs a case in Build and, if it shows state, a branch in SyncOne.
class DialogWidget : public QDialog {
  public:
    DialogWidget(WindowHandle dialog, const DialogTemplate& dialogTemplate)
        : dialog_(dialog), templateId_(dialogTemplate.id),
          painted_((dialogTemplate.style & kDialogPainted) != 0) {
        setWindowTitle(ToQt(dialogTemplate.caption));
        const UiRect size = DialogUnitsToPixels(dialogTemplate.rect);
        setFixedSize(size.right - size.left, size.bottom - size.top);
        if (painted_) {
            // Qt then skips erasing the background before a paint, which is why paintEvent must
            // cover the whole area it is asked for. Mouse tracking delivers moves with no button
            // held as well.
            setAttribute(Qt::WA_OpaquePaintEvent);
            setMouseTracking(true);
        }
        for (const DialogControl& control : dialogTemplate.controls)
            Build(control);
    }

    int templateId() const { return templateId_; }
    const std::vector<ControlWidget>& controls() const { return controls_; }

    // With duplicate ids the first control in template order is found; Sync, by contrast, updates
    // every control with the id.
    QWidget* Find(int id) const {
        for (const ControlWidget& c : controls_)
            if (c.control.id == id) return c.widget;
        return nullptr;
    }

    // Copies the model's state of the control (0: every control) into Qt.
    void Sync(int id) {
        // Setting a list row or a tab makes Qt emit the same signal as a user's choice. While this
        // flag is up the handlers stay quiet, so the model does not get its own state back as a
        // new action.
        syncing_ = true;
        for (const ControlWidget& c : controls_)
            if (id == 0 || c.control.id == id) SyncOne(c);
        syncing_ = false;
    }

    // The swatches ask the procedure for their colours anew.
    void RefreshSwatches() {
        for (const ControlWidget& c : controls_) {
            if (!(c.control.style & kControlSwatch)) continue;
            // The procedure's answer carries a flag beside the colour. Without the flag the swatch
            // falls back to the application's window colour, so a colour from an earlier answer
            // does not linger.
            const intptr_t answer = QueryStaticColour(dialog_, c.control.id);
            QPalette palette = c.widget->palette();
            palette.setColor(QPalette::Window,
                             (answer & kDialogColourAnswered)
                                 ? ColourOf(uint32_t(answer))
                                 : QApplication::palette().color(QPalette::Window));
            c.widget->setPalette(palette);
            c.widget->repaint();
        }
    }

    bool painted() const { return painted_; }

  protected:
    // A painted dialog shows its window's surface; its mouse goes to the model.
    void paintEvent(QPaintEvent* event) override {
        if (!painted_) return QDialog::paintEvent(event);
        QPainter painter(this);
        PaintQtSurface(painter, dialog_, event->rect(), palette().color(QPalette::Window));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!painted_) return QDialog::mousePressEvent(event);
        PostQtMouseMessage(dialog_, QtButtonMessage(event->button(), true), event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!painted_) return QDialog::mouseReleaseEvent(event);
        PostQtMouseMessage(dialog_, QtButtonMessage(event->button(), false), event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!painted_) return QDialog::mouseMoveEvent(event);
        PostQtMouseMessage(dialog_, Message::mouseMove, event);
    }
    void wheelEvent(QWheelEvent* event) override {
        if (!painted_ || !PostQtWheelMessage(dialog_, event)) return QDialog::wheelEvent(event);
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Both Enter keys and Escape stop here, so QDialog's own handling of default button and
        // cancel does not run. The model is told which it was: true for Enter, false for Escape.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            PressDialogKey(dialog_, key != Qt::Key_Escape);
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // The procedure decides; the model ends or destroys the dialog.
        event->ignore();
        SendMessageTo(dialog_, Message::close, 0, 0);
    }
    // QDialog would hide itself here without the model knowing. Left empty, the dialog stays up
    // until the model hides or destroys it.
    void reject() override {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt also moves the focus by itself when Sync disables or hides a control, and such moves
        // are not reported as the user's.
        if (event->type() == QEvent::FocusIn && !syncing_) {
            for (const ControlWidget& c : controls_)
                if (c.widget == watched) SetDialogFocus(dialog_, c.control.id);
        }
        // A click on a swatch is a command of its own.
        if (event->type() == QEvent::MouseButtonRelease) {
            for (const ControlWidget& c : controls_)
                if (c.widget == watched && (c.control.style & kControlSwatch)) {
                    ClickDialogItem(dialog_, c.control.id);
                    return true;
                }
        }
        return QDialog::eventFilter(watched, event);
    }

  private:
    // Each widget is a child of the dialog and reports the user's actions by control id. The
    // lambdas capture the id by value, since the control passed in belongs to the template.
    void Build(const DialogControl& control) {
        const UiRect r = DialogUnitsToPixels(control.rect);
        const int id = control.id;
        const QString text = ToQt(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::pushButton:
        case ControlKind::defaultButton:
        case ControlKind::checkBox:
        case ControlKind::radioButton: {
            QAbstractButton* button = nullptr;
            if (control.kind == ControlKind::checkBox) {
                button = new QCheckBox(text, this);
            } else if (control.kind == ControlKind::radioButton) {
                auto* radio = new QRadioButton(text, this);
                radio->setAutoExclusive(false); // the model keeps the group
                button = radio;
            } else {
                auto* push = new QPushButton(text, this);
                // Push buttons inside a QDialog are auto-default and would take Enter themselves.
                // With this off, Enter travels on to keyPressEvent and the model picks the button,
                // which is also why defaultButton gets no special treatment here.
                push->setAutoDefault(false);
                button = push;
            }
            // Qt has already toggled a check box when this signal comes. If the procedure leaves
            // the model's state unchecked, the Sync afterwards unchecks the box again.
            QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
                if (!syncing_) ClickDialogItem(dialog_, id);
                Sync(id); // a refused click leaves the model's state
            });
            widget = button;
            break;
        }
        case ControlKind::groupBox:
            widget = new QGroupBox(text, this);
            break;
        case ControlKind::staticText: {
            auto* label = new QLabel(text, this);
            if (control.style & kControlCentred)
                label->setAlignment(Qt::AlignCenter);
            else if (control.style & kControlRight)
                label->setAlignment(Qt::AlignRight);
            // A label paints its palette's Window colour only with the background fill on;
            // RefreshSwatches changes just that palette entry.
            if (control.style & kControlSwatch) {
                label->setAutoFillBackground(true);
                label->setFrameShape(QFrame::Box);
            }
            widget = label;
            break;
        }
        case ControlKind::edit: {
            auto* edit = new QLineEdit(text, this);
            edit->setReadOnly((control.style & kControlReadOnly) != 0);
            // textEdited comes from the user's editing only, while textChanged would also fire for
            // the setText in SyncOne.
            QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                if (!syncing_) TypeDialogItemText(dialog_, id, FromQt(t));
            });
            widget = edit;
            break;
        }
        case ControlKind::listBox: {
            auto* list = new QListWidget(this);
            // Clearing a list reports row -1, which is no choice of the user's, so only rows from
            // 0 reach the model.
            QObject::connect(list, &QListWidget::currentRowChanged, this, [this, id](int row) {
                if (!syncing_ && row >= 0) PickDialogListItem(dialog_, id, row);
            });
            widget = list;
            break;
        }
        case ControlKind::comboBox: {
            auto* combo = new QComboBox(this);
            // This signal comes only from the user, and also when the entry already shown is
            // picked again, so the procedure hears of that too.
            QObject::connect(combo, &QComboBox::activated, this, [this, id](int index) {
                if (!syncing_) PickDialogListItem(dialog_, id, index);
                Sync(id);
            });
            widget = combo;
            break;
        }
        case ControlKind::tab: {
            auto* tabs = new QTabBar(this);
            // This signal also fires when code adds, removes or selects tabs, so the syncing test
            // matters here. Say page 0 is shown and the user clicks tab 1: if the model keeps
            // selection 0, Sync selects tab 0 again and the flag keeps that change from being sent
            // as another pick.
            QObject::connect(tabs, &QTabBar::currentChanged, this, [this, id](int index) {
                if (syncing_ || index < 0) return;
                PickDialogListItem(dialog_, id, index);
                Sync(id); // a refused change goes back to the page
            });
            widget = tabs;
            break;
        }
        // Two stacked arrows stand in for the spin control: the upper one steps by 1, the lower
        // one by -1. They hold no value, so SyncOne copies only the enabled and visible state to
        // them.
        case ControlKind::spin: {
            auto* spin = new QWidget(this);
            auto* layout = new QVBoxLayout(spin);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            for (int delta : {1, -1}) {
                auto* arrow = new QToolButton(spin);
                arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
                QObject::connect(arrow, &QToolButton::clicked, this,
                                 [this, id, delta] { StepDialogSpin(dialog_, id, delta); });
                layout->addWidget(arrow);
            }
            widget = spin;
            break;
        }
        case ControlKind::progressBar: {
            auto* bar = new QProgressBar(this);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
        }
        // The position is relative to the dialog's client area because the dialog is the parent.
        // No layout manages it, so it stays at the template's place.
        widget->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // Focus changes and swatch clicks arrive at the control's widget, not at the dialog; this
        // filter is how eventFilter gets to see them.
        widget->installEventFilter(this);
        controls_.push_back(ControlWidget{control, widget});
    }

    // The casts ask for base classes, so the first branch serves push buttons, check boxes and
    // radio buttons alike. Setters run even when nothing changed, except where resetting would
    // disturb the user.
    void SyncOne(const ControlWidget& c) {
        const int id = c.control.id;
        QWidget* w = c.widget;
        w->setEnabled(IsDialogItemEnabled(dialog_, id) != 0);
        w->setVisible(IsDialogItemVisible(dialog_, id) != 0);
        const QString text = ToQt(GetDialogItemText(dialog_, id));
        const auto items = [&] {
            QStringList list;
            for (int i = 0; i < GetDialogListCount(dialog_, id); ++i)
                list << ToQt(GetDialogListItem(dialog_, id, i));
            return list;
        };
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setText(text);
            if (button->isCheckable()) button->setChecked(IsDialogButtonChecked(dialog_, id) != 0);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(text);
            label->repaint();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // setText moves the cursor to the end and drops the selection. While the user types,
            // the model's text usually equals the field's, and skipping the call leaves the cursor
            // in the middle of a word where it was.
            if (edit->text() != text) edit->setText(text);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            const QStringList want = items();
            QStringList have;
            for (int i = 0; i < list->count(); ++i)
                have << list->item(i)->text();
            // The list is refilled only when its texts differ, since clearing it loses the scroll
            // position. The selection is set afterwards in either case, because a refill discards
            // it.
            if (have != want) {
                list->clear();
                list->addItems(want);
            }
            list->setCurrentRow(GetDialogListSelection(dialog_, id));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const QStringList want = items();
            QStringList have;
            for (int i = 0; i < combo->count(); ++i)
                have << combo->itemText(i);
            if (have != want) {
                combo->clear();
                combo->addItems(want);
            }
            combo->setCurrentIndex(GetDialogListSelection(dialog_, id));
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            const QStringList want = items();
            // Tabs are reused instead of rebuilt. With three tabs present and two wanted, the last
            // is removed and the first two get their texts anew; with one present and two wanted,
            // one is added. Each of these can change the current tab, so the selection is set
            // last.
            while (tabs->count() > int(want.size()))
                tabs->removeTab(tabs->count() - 1);
            for (int i = 0; i < int(want.size()); ++i) {
                if (i < tabs->count())
                    tabs->setTabText(i, want[i]);
                else
                    tabs->addTab(want[i]);
            }
            tabs->setCurrentIndex(GetDialogListSelection(dialog_, id));
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            int low = 0, high = 100;
            GetDialogItemRange(dialog_, id, &low, &high);
            // The range goes before the value because QProgressBar ignores a value outside its
            // range. A bar still at 0 to 100 would drop a position of 300 meant for a range of 0
            // to 500.
            bar->setRange(low, high);
            bar->setValue(GetDialogItemPosition(dialog_, id));
            // At once: long work on the window thread reaches Qt's loop seldom.
            bar->repaint();
        }
    }

    WindowHandle dialog_;
    int templateId_;
    bool painted_;
    std::vector<ControlWidget> controls_;
    bool syncing_ = false;
};

// Null means either an unknown handle, such as a window that is no dialog, or a widget that Qt has
// already deleted.
DialogWidget* WidgetOf(WindowHandle dialog) {
    auto found = Dialogs().find(dialog);
    return found == Dialogs().end() ? nullptr : found->second.data();
}

// The widget is built hidden and without a parent. Its full state is copied in when QtDialogShown
// puts it on screen.
void OnDialogCreated(WindowHandle dialog, const DialogTemplate& dialogTemplate) {
    auto* widget = new DialogWidget(dialog, dialogTemplate);
    Dialogs()[dialog] = widget;
}

void OnDialogDestroyed(WindowHandle dialog) {
    auto found = Dialogs().find(dialog);
    if (found == Dialogs().end()) return;
    DialogWidget* widget = found->second.data();
    // Once the entry is gone, WidgetOf gives null for the handle, although the widget lives on for
    // a while.
    Dialogs().erase(found);
    if (widget) {
        widget->hide();
        // The model may destroy a dialog from inside one of the widget's own handlers, for example
        // during a button's click, after which the handler still calls Sync. Deletion therefore
        // waits until control is back in an event loop.
        widget->deleteLater();
    }
}

void OnControlChanged(WindowHandle dialog, int id) {
    if (DialogWidget* widget = WidgetOf(dialog)) widget->Sync(id);
}

// Qt hides a visible widget when its window flags change, so this belongs before QtDialogShown
// shows the dialog.
void OnTopmost(WindowHandle dialog) {
    if (DialogWidget* widget = WidgetOf(dialog)) widget->setWindowFlag(Qt::WindowStaysOnTopHint);
}

void OnRedraw(WindowHandle dialog) {
    if (DialogWidget* widget = WidgetOf(dialog)) widget->RefreshSwatches();
}

// The parent of a chooser: the dialog that asks, when it is a shown dialog.
QWidget* ParentOf(WindowHandle owner) {
    // An owner that is not a dialog gives null, and the chooser then opens without a parent.
    DialogWidget* widget = WidgetOf(owner);
    return widget && widget->isVisible() ? widget : nullptr;
}

} // namespace

// Takes the place of QDialog::exec: it returns only when the chooser has finished, but waits by
// pumping the model's loop. The result is Qt's code, Accepted or Rejected. The dialog must outlive
// the call, which callers ensure by keeping it on their stack.
int RunInModelLoop(QDialog& dialog) {
    bool done = false;
    int result = 0;
    QObject::connect(&dialog, &QDialog::finished, [&](int r) {
        done = true;
        result = r;
    });
    // Modality takes effect when a window is shown, so it is set before show.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    while (!done)
        PumpModalLoop(kChooserTurnMs);
    return result;
}

namespace {

// The filter strings last offered by OnFileDialog, kept after the dialog is gone so that
// LastQtFileDialogFilters can report them.
std::vector<std::string>& LastFilters() {
    static std::vector<std::string> filters;
    return filters;
}

// A pair in Qt's form: the label, with its patterns in parentheses as Qt
// reads them (separated by blanks).
QString QtFilterOf(const std::string& label, const std::string& pattern) {
    // The label "Images (*.bmp;*.png)" with the pattern "*.bmp;*.png" loses its own parenthesis
    // and becomes "Images (*.bmp *.png)". Without that step the patterns would show twice. A label
    // that does not end in exactly the parenthesised pattern is kept whole.
    std::string patterns = pattern;
    for (char& c : patterns)
        if (c == ';') c = ' ';
    const std::string shown = "(" + pattern + ")";
    std::string base = label;
    if (base.size() >= shown.size() &&
        base.compare(base.size() - shown.size(), shown.size(), shown) == 0)
        base.erase(base.size() - shown.size());
    return ToQt(base + "(" + patterns + ")");
}

// On cancel it returns 0 and leaves the result untouched. The order of pairs and of filters must
// stay the same, because one index serves both.
int OnFileDialog(const FileDialogRequest& request, FileDialogResult* result) {
    QFileDialog dialog(ParentOf(request.owner), ToQt(request.title), ToQt(request.folder));
    // Qt's own dialog is built of ordinary widgets, which the queued answers and the probe below
    // look up by name; a native dialog would not have them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Patterns match without regard to case, as the names on the other system did.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.flags & kFileMustExist ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    if (!(request.flags & kFileOverwritePrompt) && request.save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The custom filter comes first, as index 0.
    std::vector<std::pair<std::string, std::string>> pairs = SplitFileFilter(request.filter);
    // The terminator is built as a one-character string because appending the literal "\0" would
    // append nothing.
    const auto custom = SplitFileFilter(request.customFilter + std::string(1, '\0'));
    // Filter indexes count from 1, with 0 kept for the custom filter. Without a custom filter,
    // index 2 is list entry 1 (offset 1); with one, it sits at entry 0 and index 2 is entry 2
    // (offset 0). The same offset is added back to the user's choice below.
    const int offset = custom.empty() ? 1 : 0;
    if (!custom.empty()) pairs.insert(pairs.begin(), custom.front());
    QStringList filters;
    LastFilters().clear();
    for (const auto& [label, pattern] : pairs) {
        filters << QtFilterOf(label, pattern);
        LastFilters().push_back(FromQt(filters.back()));
    }
    dialog.setNameFilters(filters);
    // Index 0 without a custom filter would give -1, so it is raised to the first entry. An index
    // past the end selects nothing.
    const int selected = std::max(0, request.filterIndex - offset);
    if (selected < filters.size()) dialog.selectNameFilter(filters[selected]);
    if (!request.fileName.empty()) dialog.selectFile(ToQt(request.fileName));
    if (!request.okText.empty()) dialog.setLabelText(QFileDialog::Accept, ToQt(request.okText));
    if (RunInModelLoop(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    // If the chosen filter is not in the list, the requested index is handed back and no extension
    // is added.
    const int chosen = int(filters.indexOf(dialog.selectedNameFilter()));
    const int index = chosen < 0 ? request.filterIndex : chosen + offset;
    std::string path = FromQt(dialog.selectedFiles().front());
    // A saved name without extension gets the chosen pattern's extension.
    if (request.save && QFileInfo(ToQt(path)).suffix().isEmpty() && chosen >= 0) {
        const std::string& pattern = pairs[size_t(chosen)].second;
        // For "*.bmp;*.dib" the semicolon is at 5, so four characters from position 1 give ".bmp".
        // A first pattern that does not start with "*.", such as "data*.txt", gives no extension.
        const size_t dot = pattern.find("*.");
        const std::string extension =
            dot == 0
                ? pattern.substr(1, pattern.find(';') == std::string::npos ? std::string::npos
                                                                           : pattern.find(';') - 1)
                : std::string();
        // "*.*" yields ".*", which still holds a wildcard, and "*." yields a lone dot; neither is
        // added to the name.
        if (extension.size() > 1 && extension.find_first_of("*?") == std::string::npos)
            path += extension;
    }
    result->path = path;
    result->filterIndex = index;
    return 1;
}

int OnColourDialog(WindowHandle owner, uint32_t initial, CustomColourSet& custom,
                   uint32_t* chosen) {
    // QColorDialog keeps its custom colours for the whole process, so the caller's set is loaded
    // into it before the dialog is built.
    for (int i = 0; i < int(custom.size()); ++i)
        QColorDialog::setCustomColor(i, ColourOf(custom[size_t(i)]));
    QColorDialog dialog(ColourOf(initial), ParentOf(owner));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const int answer = RunInModelLoop(dialog);
    // The custom colours are copied back before the answer is examined, so changes to them survive
    // a cancel, while the chosen colour is written only on acceptance.
    for (int i = 0; i < int(custom.size()); ++i)
        custom[size_t(i)] = RgbOf(QColorDialog::customColor(i));
    if (answer != QDialog::Accepted) return 0;
    *chosen = RgbOf(dialog.selectedColor());
    return 1;
}

// The entries are matched by position, so their order must follow the members of DialogBackend.
// The table's address also serves StopQtDialogs to recognise its own back end.
const DialogBackend kQtDialogBackend = {OnDialogCreated, OnDialogDestroyed, OnControlChanged,
                                        OnTopmost,       OnRedraw,          OnFileDialog,
                                        OnColourDialog};

// Looks through the visible top-level widgets, among which a chooser counts even when it has a
// parent, and gives null when none is open.
template <class T> T* OpenTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) return found;
    return nullptr;
}

} // namespace

void StartQtDialogs() {
    SetDialogBackend(&kQtDialogBackend);
}

void StopQtDialogs() {
    // If another back end is installed, or none, nothing is touched.
    if (GetDialogBackend() != &kQtDialogBackend) return;
    SetDialogBackend(nullptr);
    // These widgets are deleted at once, not by deleteLater, so this must not be called from
    // inside a handler of one of them.
    for (auto& [handle, widget] : Dialogs())
        if (widget) delete widget.data();
    Dialogs().clear();
}

void QtDialogShown(WindowHandle dialog, int visible) {
    DialogWidget* widget = WidgetOf(dialog);
    if (!widget) return;
    if (!visible) {
        widget->hide();
        return;
    }
    // Everything is copied before the widget appears, so it comes up with the model's state and
    // not with the template's.
    widget->Sync(0);
    const std::vector<WindowHandle> modal = ListModalDialogs();
    const bool isModal = std::find(modal.begin(), modal.end(), dialog) != modal.end();
    // Qt heeds a change of modality only when the window is next shown, so a dialog already on
    // screen keeps what it has.
    if (!widget->isVisible())
        widget->setWindowModality(isModal ? Qt::ApplicationModal : Qt::NonModal);
    UiRect rect;
    // Only the corner is used; the size was fixed from the template. When no rectangle is
    // recorded, Qt chooses the place.
    if (GetWindowRectRecord(dialog, &rect)) widget->move(rect.left, rect.top);
    widget->show();
    // A repaint does nothing while the widget is hidden, so the swatches are asked for after show.
    widget->RefreshSwatches();
}

void QtDialogPresent(WindowHandle dialog, const UiRect& area) {
    DialogWidget* widget = WidgetOf(dialog);
    if (!widget || !widget->painted() || !widget->isVisible()) return;
    // At once: a procedure that steps in a loop reaches Qt's loop seldom.
    widget->repaint(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

// A plain dialog also gives null, so a result means that the dialog shows its window's surface.
QWidget* QtPaintedDialogWidget(WindowHandle dialog) {
    DialogWidget* widget = WidgetOf(dialog);
    return widget && widget->painted() ? widget : nullptr;
}

void QtDialogTitle(WindowHandle dialog, const std::string& title) {
    if (DialogWidget* widget = WidgetOf(dialog)) widget->setWindowTitle(ToQt(title));
}

// Follows template order. A ticked box reads like "Sound [x]"; lists, combo boxes, tabs, spins and
// bars are listed with an empty text.
std::vector<std::pair<int, std::string>> QtDialogControls(WindowHandle dialog) {
    std::vector<std::pair<int, std::string>> out;
    DialogWidget* widget = WidgetOf(dialog);
    if (!widget) return out;
    for (const ControlWidget& c : widget->controls()) {
        std::string text;
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            text = FromQt(button->text());
            if (button->isCheckable() && button->isChecked()) text += " [x]";
        } else if (auto* label = qobject_cast<QLabel*>(c.widget)) {
            text = FromQt(label->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) {
            text = FromQt(edit->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(c.widget)) {
            text = FromQt(group->title());
        }
        out.emplace_back(c.control.id, text);
    }
    return out;
}

// The caption is filled in for a hidden dialog too, so a result of 0 does not mean it was left
// alone; only an unknown dialog leaves it unchanged.
int QtDialogVisible(WindowHandle dialog, std::string* caption) {
    DialogWidget* widget = WidgetOf(dialog);
    if (!widget) return 0;
    if (caption) *caption = FromQt(widget->windowTitle());
    return widget->isVisible() ? 1 : 0;
}

// Gives -1 when there is no such dialog or the control is not a progress bar.
int QtDialogBarValue(WindowHandle dialog, int id) {
    DialogWidget* widget = WidgetOf(dialog);
    auto* bar = widget ? qobject_cast<QProgressBar*>(widget->Find(id)) : nullptr;
    return bar ? bar->value() : -1;
}

// The dialog is looked up by template id when the timer fires, so a click can be queued before the
// dialog exists, ahead of a call that blocks until it is answered. If none is visible by then, the
// click is lost.
void QueueQtDialogClick(int templateId, int id, int delayMs) {
    QTimer::singleShot(delayMs, [templateId, id] {
        for (auto& [handle, widget] : Dialogs()) {
            if (!widget || !widget->isVisible() || widget->templateId() != templateId) continue;
            QWidget* target = widget->Find(id);
            if (auto* button = qobject_cast<QAbstractButton*>(target)) {
                button->click();
            } else if (target) {
                // A control that is not a button gets a left-button release at its centre, which
                // eventFilter turns into a click if the control is a swatch.
                const QPointF centre(target->width() / 2.0, target->height() / 2.0);
                QMouseEvent release(QEvent::MouseButtonRelease, centre, target->mapToGlobal(centre),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &release);
            }
            // The click may destroy the dialog and erase the map entry this loop stands on, so the
            // loop must not go on to the next one.
            return;
        }
    });
}

// Runs from the event loop while RunInModelLoop waits, so it has to be queued before the chooser
// opens. An empty path cancels.
void QueueQtFileDialogAnswer(const std::string& path, int filterIndex, int delayMs) {
    QTimer::singleShot(delayMs, [path, filterIndex] {
        QFileDialog* dialog = OpenTopLevel<QFileDialog>();
        if (!dialog) return;
        if (path.empty()) {
            // QFileDialog makes its own done and accept protected; through the public QDialog
            // interface the calls still reach those overrides.
            static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            return;
        }
        const QStringList filters = dialog->nameFilters();
        // This index counts the filters as listed, from 1, with a custom filter included. With a
        // custom filter present, 1 picks it here although the request and result call it 0. A
        // value of 0 leaves the filter as it is.
        if (filterIndex >= 1 && filterIndex <= filters.size())
            dialog->selectNameFilter(filters[filterIndex - 1]);
        // Typed into the name field, as the user would.
        const QFileInfo info(ToQt(path));
        // The folder is set first because the field then receives only the bare name, which the
        // dialog resolves against its current folder.
        dialog->setDirectory(info.absolutePath());
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(info.fileName());
        else
            dialog->selectFile(info.fileName());
        static_cast<QDialog*>(dialog)->accept();
    });
}

// The wide type leaves room for every 32-bit colour beside the negative values, which cancel.
void QueueQtColourDialogAnswer(long long colour, int delayMs) {
    QTimer::singleShot(delayMs, [colour] {
        QColorDialog* dialog = OpenTopLevel<QColorDialog>();
        if (!dialog) return;
        if (colour < 0) {
            static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            return;
        }
        dialog->setCurrentColor(ColourOf(uint32_t(colour)));
        static_cast<QDialog*>(dialog)->accept();
    });
}

// The pointer is kept until the timer fires, so the vector must still exist then. Qt's file model
// reads folders in the background, so the delay has to leave it time. Without an open dialog the
// vector stays as it was.
void QueueQtFileDialogProbe(int delayMs, std::vector<std::string>* names) {
    QTimer::singleShot(delayMs, [names] {
        QFileDialog* dialog = OpenTopLevel<QFileDialog>();
        auto* view = dialog ? dialog->findChild<QListView*>("listView") : nullptr;
        if (!view || !view->model()) return;
        const QAbstractItemModel* model = view->model();
        // The model holds more than the open folder; the rows under the view's root are that
        // folder's entries.
        const QModelIndex root = view->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i)
            names->push_back(FromQt(model->index(i, 0, root).data().toString()));
    });
}

std::vector<std::string> LastQtFileDialogFilters() {
    return LastFilters();
}

int RenderQtDialog(WindowHandle dialog, MemoryBitmap* out) {
    DialogWidget* widget = WidgetOf(dialog);
    if (!widget || !out) return 0;
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // The widget and its children paint straight into the image, so the dialog need not be visible
    // on a screen. The white fill lies beneath whatever they leave unpainted.
    widget->render(&image);
    return BitmapOfQtImage(image, out);
}
