#pragma once
// TSkinData: the dialog's skin, a Qt style sheet (".qss") read from a file and put on
// the form that owns the component. A file that cannot be read, or a name that is no
// file (a directory), leaves the form as it is.

#include <QObject>
#include <QString>

class QWidget;

class TSkinData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SkinFile READ SkinFile WRITE SetSkinFile)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)

public:
    explicit TSkinData(QWidget* form);

    QString SkinFile() const { return skinFile_; }
    void SetSkinFile(const QString& file) { skinFile_ = file; }
    bool Active() const { return active_; }
    // Activating reads the file and styles the form; deactivating takes the style off.
    void SetActive(bool active);

private:
    QWidget* form_;
    QString skinFile_;
    bool active_ = false;
};
