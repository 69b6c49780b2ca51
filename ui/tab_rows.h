#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QStackedWidget;

// A page control whose tabs are buttons that wrap into as many rows as the width needs, so every
// page's caption is always in sight (Qt's tab bar keeps one row and scrolls). The checked button
// picks the page shown in the stack below the rows. A page's caption is its window title and
// follows later changes of it.
class TabRows : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)

public:
    explicit TabRows(QWidget *parent = nullptr);
    ~TabRows() override;

    // Appends a page; the form description adds its pages through this. Returns the page's index.
    int addPage(QWidget *page);

    int count() const;
    QWidget *page(int index) const;
    int indexOf(const QWidget *page) const;
    QString tabText(int index) const;
    QAbstractButton *tabButton(int index) const;

    int currentIndex() const;
    QWidget *currentPage() const;
    // An index beyond the pages added so far is kept and applied once that page arrives, so the
    // form description may name the active page before it adds the pages.
    void setCurrentIndex(int index);

    // Rows of buttons the current width needs, and the height they take above the pages.
    int rowCount() const;
    int tabRowsHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Sent whenever the shown page changes, whether by a click or by setCurrentIndex.
    void currentChanged(int index);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void select(int index);
    void relayout();
    void layoutRows();
    int rowHeight() const;
    // Where each button goes at the current width (when places is given); returns the rows needed.
    int placeButtons(QList<QRect> *places) const;

    QButtonGroup *group_;
    QStackedWidget *stack_;
    QList<QPushButton *> buttons_;
    // Each button's width for its caption in the current font: measuring a caption shapes its text,
    // and the rows are laid out again at every page added, title set and font changed.
    mutable QHash<const QPushButton *, int> buttonWidths_;
    int pendingIndex_ = -1;
    bool layoutPending_ = false;
};
