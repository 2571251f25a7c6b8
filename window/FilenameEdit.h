#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QFileDialog;
class QLineEdit;
class QMenu;
class QToolButton;

// A path box with a browse button. Browsing puts the chosen path in the box, or hands it to the
// choice handler when one is set. The button's menu (its arrow) offers the maps read lately,
// chosen the same way.
class TFilenameEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    // The file-open dialog's filters, in Qt's "description (patterns)" form, the first selected.
    QStringList Filters() const { return FFilters; }
    void SetFilters(const QStringList &filters) { FFilters = filters; }

    // The folder the dialog opens in; the dialog's default when none is set or it is empty.
    void SetStartFolder(std::function<QString()> folder) { FStartFolder = std::move(folder); }

    // The paths the button's menu offers, in order; none leaves the menu with one disabled entry.
    void SetRecentPaths(const QStringList &paths);
    QMenu *RecentMenu() const { return FRecent; }

    // Receives the path chosen in the browse dialog (with native separators) instead of the box;
    // the handler decides whether it goes into the box. An empty handler brings the default back.
    void SetChoiceHandler(std::function<void(const QString &path)> handler)
    {
        FChoiceHandler = std::move(handler);
    }

    QLineEdit *LineEdit() const { return FEdit; }
    QToolButton *BrowseButton() const { return FBrowse; }

    // The dialog Browse shows, set up with the filters and the start folder.
    QFileDialog *CreateDialog();

public slots:
    void Browse();

private:
    void Choose(const QString &path);

    QLineEdit *FEdit;
    QToolButton *FBrowse;
    QMenu *FRecent;
    QStringList FFilters;
    std::function<QString()> FStartFolder;
    std::function<void(const QString &)> FChoiceHandler;
};
