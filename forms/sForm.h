#pragma once
// TsForm: the base of the library's own forms. On top of QDialog it adds a mask
// file (the whole component description as text, read instead of the built-in
// layout and written back on request), zoom scaling, the language file, the form
// menu with its five commands, Escape handling and the start/filter/return values
// through which dialog forms talk to their callers.
//
// A derived form builds its built-in layout in BuildLayout() and binds its member
// pointers to components by name in Loaded() (which runs after either the
// built-in layout or a mask has been read). Forms are made with Create or
// CreateFromMask, never with a bare constructor call, because building the layout
// needs the finished derived object:
//
//     auto form = TsForm::CreateFromMask<TKundeForm>(owner, "KUNDE");
//     form->exec();

#include "platform/stream/ComponentStream.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QAction;
class QFrame;
class QMenu;
class QPrinter;
class TsForm;

// Arial of that pixel height: the font the library's dialogs are laid out in.
QFont ArialPixels(int pixels, bool bold = false);
// A plain panel of a form's layout, named like a component.
QFrame* NewPanel(QWidget* parent, const QString& name);

// Process-wide notification hooks; nothing in the library sets them.
using TsFormHook = std::function<void(TsForm*)>;
extern TsFormHook OnFormDestroyed;  // at the start of every form's destruction
extern TsFormHook OnFormFirstShown; // when a form's window is shown for the first time
extern TsFormHook OnMaskChanged;    // after SaveMask and after "Standardmaske laden"

// Identifiers of the form menu; 71 to 73 are its separators.
enum TsFormCommand : int {
    cmdPrintForm = 1,
    cmdDesignForm = 2,
    cmdSaveMask = 3,
    cmdSaveLanguage = 4,
    cmdBuiltInLayout = 5,
    cmdSeparator1 = 71,
    cmdSeparator2 = 72,
    cmdSeparator3 = 73,
};

// The reader of mask files: it asks the user what to do with an item of the mask
// that cannot be read ("Abbrechen?" Yes fails the read, No steps over the item).
class TsReader : public stream::Reader {
public:
    using stream::Reader::Reader;

protected:
    bool error(const stream::ReadProblem& problem) override;
};

class TsForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Version MEMBER Version)
    Q_PROPERTY(int Zoom MEMBER Zoom)
    // True when the form scales itself; zoom scaling then leaves it alone.
    Q_PROPERTY(bool Scaled MEMBER Scaled)

public:
    template <class Form, class... Args>
    static std::unique_ptr<Form> Create(QWidget* owner, Args&&... args)
    {
        return CreateFromMask<Form>(owner, QString(), std::forward<Args>(args)...);
    }

    // Builds the form from the mask file when maskName is not empty, from its
    // built-in layout otherwise or when the mask cannot be used.
    template <class Form, class... Args>
    static std::unique_ptr<Form> CreateFromMask(QWidget* owner, const QString& maskName, Args&&... args)
    {
        auto form = std::make_unique<Form>(owner, std::forward<Args>(args)...);
        static_cast<TsForm*>(form.get())->construct(owner, maskName);
        return form;
    }

    ~TsForm() override;

    bool LoadMask(QWidget* owner, const QString& maskName);
    bool SaveMask(const QString& fileName);
    void ScaleForm(int newZoom, int oldZoom);
    // A pixel size of the built-in layout at the scale the form now has, for sizes
    // the form sets after construction (so that they follow the zoom once as well).
    int ZoomedPixels(int designPixels) const;
    void BuildSystemMenu();
    void PrintForm();
    void LoadLanguage(const QString& maskName);
    void SaveLanguage(const QString& fileName, bool ask, bool merge);

    // Runs one command of the form menu; errors are shown, never thrown.
    void SysCommand(int id);
    // The form menu; on Windows its commands are also in the window's system menu.
    QMenu* FormMenu() const { return formMenu_.get(); }
    // The text of command 3: "Bildschirm%s speichern" with the mask part.
    QString SaveMaskCaption() const;

    // The page size of an image of screenSize pixels printed at the printer's
    // resolution: converted by the ratio of the resolutions, then reduced in
    // proportion to the page width and, if still too tall, to the page height.
    static QSize PrintSizeOnPage(QSize screenSize, QPointF screenDpi, QPointF printerDpi, QSize page);
    // Prints the image on one page at its top left corner.
    static void PrintImage(QPrinter& printer, const QImage& image, QPointF screenDpi);
    // The form's window as it is on screen, with its frame where the platform can show it.
    QImage CaptureWindow();

    // Until the first-show step (the form menu, AfterFirstShow) has ended.
    bool FirstShowPending = true;
    bool LoadingMask = false;
    QString Version;
    QString StartValue;
    QString FilterValue;
    QString ReturnValue;
    int Zoom = 100;
    bool FirstWindowShow = true;
    bool Scaled = false;
    QStringList LayoutTexts;
    QString FormClassName;
    QString MaskName;

protected:
    explicit TsForm(QWidget* owner = nullptr);

    // The form's built-in layout; the base form has no components.
    virtual void BuildLayout() {}
    // After the components have been read (built-in layout or mask): applies the
    // language. Derived forms bind their members here and then call the base.
    virtual void Loaded();
    // Once, after the form menu has been built following the first show.
    virtual void AfterFirstShow();

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void construct(QWidget* owner, const QString& maskName);
    void applyZoomSetting();
    void postFirstShow();
    void focusFirstOrClose();
    QWidget* firstTabStop() const;
    void freeOwnedComponents();
    void freeOwnedForms();
    QString findMaskFile(const QString& maskName) const;
    bool readMask(const QString& path);
    bool giveUpMask(const QString& path, const QString& why);
    void restoreLayoutTexts();

    void runCommand(int id);
    bool refuseDesignWork(const QString& zoomText, const QString& designModeText, const QString& designModeId) const;
    void designForm();
    void saveMaskAs();
    void saveLanguageAs();
    void returnToBuiltInLayout();
    void appendMenuItem(int id, const QString& text);
    void syncPlatformSystemMenu();
    void popupFormMenu(const QPoint& globalPos);

    // The ratio ScaleForm has brought the built-in layout to.
    double pixelScale_ = 1.0;
    std::unique_ptr<QMenu> formMenu_;        // kept outside the component tree so it is never streamed
    std::unique_ptr<QAction> menuShortcut_;  // Ctrl+Shift+F10
};
