#pragma once
// The component text stream: a root object and all its components written as
// nested blocks, one property per line, and read back.
//
//     object Form1: TForm1
//       Caption = 'Selektion'
//       geometry = (0, 0, 400, 300)
//       object PA_Top: QFrame
//         geometry = (0, 0, 400, 41)
//         frameShape = StyledPanel
//         object BT_OK: QPushButton
//           geometry = (8, 8, 75, 25)
//           Caption = 'OK'
//           OnClick = BT_OKClick
//         end
//       end
//       object CB_Art: QComboBox
//         Items = (
//           'Kunde'
//           'Lieferant')
//         currentIndex = 1
//       end
//     end
//
// Values:
//   numbers      12, -3, $00FF00 (hexadecimal), 1.25 (always a point)
//   names        True, False, enumeration keys (AlignLeft), colours (clRed), cursors (crHourGlass)
//   texts        'It''s' with #13#10 for characters outside the printable range
//                and for every character that Windows-1252 cannot hold (#8364);
//                long texts continue on the next line after "+"
//   sets         [AlignLeft, AlignTop]
//   lists        ('a' 'b'), (0, 0, 400, 300) for rectangles, (w, h) for sizes,
//                (x, y) for points, (l, t, r, b) for margins
//   fonts        the text of QFont::toString()
//   collections  < item ... end item ... end >
//   references   the name of another component of the root (DataSource = DS_1)
//   sub-objects  as dotted names: Title.Caption = 'Kunde'
// Other values that Qt can convert to and from a text (dates, key sequences)
// are written as texts.
//
// A property is written when it is published, readable, writable and stored and
// its value differs from the value a newly created object of the same class has
// (or is always stored). Components are written in the order of their parent's
// child list, which is the order the reader creates them in, so the widgets
// stack the same way. The root's "Visible" is never written.

#include "basis/Exceptions.h"

#include <QString>

#include <functional>

class QObject;

namespace stream {

// A problem in a stream that the reader may step over.
struct ReadProblem {
    enum class Kind {
        UnknownProperty,     // the class has no such published property
        UnknownClass,        // no registered class of that name: the whole block is skipped
        InvalidValue,        // the value does not fit the property
        UnknownMethod,       // an event names a method the root does not have
        UnresolvedReference, // a reference names no component of the root
        DuplicateName        // a second component of a name: read without the name
    };
    Kind kind = Kind::UnknownProperty;
    QString message;   // German, for the user: "Fehler beim Lesen von BT_OK.Foo: Eigenschaft Foo existiert nicht"
    QString component; // name of the component being read
    QString property;  // property name as written, when the problem is a property
    QString className; // class name as written, when the problem is a class
    int line = 0;      // 1-based line of the stream
};

// Reading failed: a syntax error, or a problem the error hook did not step over.
class ReadError : public Exception {
public:
    ReadError(QString message, QString id, int line) : Exception(std::move(message), std::move(id)), line_(line) {}
    int line() const noexcept { return line_; }

private:
    int line_;
};

class Reader {
public:
    explicit Reader(QObject* root);
    virtual ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the root's properties and its components from text into root. The
    // root block's class name is not checked; its object name becomes the root's
    // objectName. A child block whose name matches an existing component child
    // of the same class is read into that child; otherwise a new component is
    // created through the class registry. Components already created stay when
    // reading fails. Throws ReadError.
    void read(const QString& text);

    // The hook that error() calls when not overridden: true steps over the item
    // and goes on with the next, false makes the read fail with the message.
    std::function<bool(const ReadProblem&)> onError;

    QObject* root() const { return root_; }

protected:
    // Called for every problem of ReadProblem::Kind. The default asks onError
    // and fails when there is none.
    virtual bool error(const ReadProblem& problem);

private:
    friend class ReaderImpl;
    QObject* root_;
};

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The text of root and all its components; lines end with CR LF.
    QString write(const QObject* root);

private:
    friend class WriterImpl;
};

// Shorthands.
QString WriteComponent(const QObject* root);
// Fails at the first problem.
void ReadComponent(QObject* root, const QString& text);

// Copies the stored published property values of from onto to (the same class
// or a related one): values, sub-objects property by property, collections item
// by item; references are copied as they are, events are not (they belong to
// the source's form). Properties that to does not have are skipped.
void AssignProperties(const QObject* from, QObject* to);

} // namespace stream
