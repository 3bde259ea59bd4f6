#pragma once
// Small classes for the translation tests: class-specific and excluded entries of
// the property lists, a character property, and an edit whose change signal
// translating must not fire.

#include <QChar>
#include <QObject>
#include <QString>
#include <QWidget>

// Named like the platform's status bar, whose SimpleText alone is translatable.
class TStatusBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString SimpleText READ SimpleText WRITE setSimpleText)
    Q_PROPERTY(QChar Caption READ Caption WRITE setCaption)
public:
    using QWidget::QWidget;
    QString SimpleText() const { return simpleText_; }
    void setSimpleText(const QString& text) { simpleText_ = text; }
    QChar Caption() const { return caption_; }
    void setCaption(QChar c) { caption_ = c; }

private:
    QString simpleText_;
    QChar caption_ = u'*';
};

class TOtherBar : public TStatusBar {
    Q_OBJECT
public:
    using TStatusBar::TStatusBar;
};

class TOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    using QObject::QObject;
    QString Caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }

private:
    QString caption_;
};

// Its class name is on the excluded list.
class DataSource : public TOptions {
    Q_OBJECT
public:
    using TOptions::TOptions;
};

class THolder : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TOptions* Options READ Options)
    Q_PROPERTY(TOptions* Source READ Source)
public:
    explicit THolder(QWidget* parent = nullptr)
        : QWidget(parent), options_(new TOptions(this)), source_(new DataSource(this))
    {
        options_->setCaption(QStringLiteral("Optionen"));
        source_->setCaption(QStringLiteral("Quelle"));
    }
    TOptions* Options() const { return options_; }
    TOptions* Source() const { return source_; }

private:
    TOptions* options_;
    TOptions* source_;
};

class TsEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_CLASSINFO("event:OnChange", "changed()")
public:
    using QWidget::QWidget;
    QString Text() const { return text_; }
    void setText(const QString& text)
    {
        text_ = text;
        emit changed();
    }

signals:
    void changed();

private:
    QString text_;
};
