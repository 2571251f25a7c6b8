#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

// A path box with a browse button. Browsing puts the chosen path in the box, or hands it to the
// choice handler when one is set.
class TFilenameEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    // The file-open dialog's filter, in Qt's "description (patterns)" form.
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &filter) { FFilter = filter; }

    // Receives the path chosen in the browse dialog (with native separators) instead of the box;
    // the handler decides whether it goes into the box. An empty handler brings the default back.
    void SetChoiceHandler(std::function<void(const QString &path)> handler)
    {
        FChoiceHandler = std::move(handler);
    }

    QLineEdit *LineEdit() const { return FEdit; }
    QToolButton *BrowseButton() const { return FBrowse; }

public slots:
    void Browse();

private:
    QLineEdit *FEdit;
    QToolButton *FBrowse;
    QString FFilter;
    std::function<void(const QString &)> FChoiceHandler;
};
