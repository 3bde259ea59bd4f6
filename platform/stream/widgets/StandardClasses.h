#pragma once
// The widget part of the component stream: Qt's own widget classes registered for
// mask and layout files.

#include "platform/stream/ClassRegistry.h"

namespace stream {

// Registers QObject, QWidget, QFrame, QLabel, QPushButton, QToolButton, QCheckBox,
// QRadioButton, QLineEdit, QTextEdit, QPlainTextEdit, QGroupBox, QComboBox,
// QListWidget, QSplitter, QTabWidget, QStackedWidget, QScrollArea, QDialog,
// QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit, QCalendarWidget,
// QProgressBar, QSlider, QTreeView, QTableView, QListView, and their traits:
//   QWidget       Caption (windowTitle; the tab text for a page of a QTabWidget),
//                 Hint (toolTip), Visible (not explicitly hidden), Enabled (not
//                 explicitly disabled); font and cursor only when set on the widget;
//                 palette, locale and run-time state hidden
//   QLabel, QAbstractButton, QGroupBox   Caption for text / title
//   QTextEdit, QPlainTextEdit            Lines (QStringList) for the plain text
//   QComboBox, QListWidget               Items (QStringList)
//   QTabWidget, QStackedWidget, QSplitter, QScrollArea   children are their pages
//   events        OnClick (buttons, check boxes, group boxes, list widgets),
//                 OnChange (edits, memos, combo boxes, tab widgets, spin boxes,
//                 date edits, calendars), OnDblClick (list widgets, calendars),
//                 OnExit (spin boxes and date edits)
// Idempotent.
void RegisterStandardClasses();

} // namespace stream
