#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A path box with a browse button. Browsing only puts the chosen path in the box.
class TFilenameEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    // The file-open dialog's filter, in Qt's "description (patterns)" form.
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &filter) { FFilter = filter; }

    QLineEdit *LineEdit() const { return FEdit; }
    QToolButton *BrowseButton() const { return FBrowse; }

public slots:
    void Browse();

private:
    QLineEdit *FEdit;
    QToolButton *FBrowse;
    QString FFilter;
};
