// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;
class TImageCollection;
class TImageRect;

// Where an image item's rectangle comes from; also the control's own alignment in its parent.
enum class TAlign
{
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient,
    alCustom
};

// One picture of a TImageRect with its own rectangle or an alignment to one edge of the control.
// Created only by TImageCollection::Add and owned by that collection. Changing an item does not
// repaint the control: the change shows at its next paint. GUI thread.
class TImageItem : public QObject
{
    Q_OBJECT

public:
    ~TImageItem() override;

    QString Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    // A null pixmap is an empty picture: the item is then not drawn.
    QPixmap Picture() const { return FPicture; }
    void SetPicture(const QPixmap& picture) { FPicture = picture; }
    int Top() const { return FTop; }
    void SetTop(int top) { FTop = top; }
    int Left() const { return FLeft; }
    void SetLeft(int left) { FLeft = left; }
    int Width() const { return FWidth; }
    void SetWidth(int width) { FWidth = width; }
    int Height() const { return FHeight; }
    void SetHeight(int height) { FHeight = height; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool stretch) { FStretch = stretch; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align) { FAlign = align; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }

    QString GetDisplayName() const { return FName; }
    // The position in the owning collection, or -1 once the item has left it.
    int Index() const;
    // The control whose collection created this item.
    TImageRect* OwnerControl() const { return FOwnerControl; }

    // Copies only the picture into another image item; bounds, alignment, stretch and
    // visibility of the destination stay as they were. Any other destination (or none) is
    // refused: returns false and changes nothing.
    bool AssignTo(QObject* destination) const;

private:
    friend class TImageCollection;
    explicit TImageItem(TImageCollection* collection);

    TImageCollection* FCollection;
    TImageRect* FOwnerControl;
    QString FName;
    QPixmap FPicture;
    int FTop = 0;
    int FLeft = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FStretch = false;
    TAlign FAlign = TAlign::alNone;
    bool FVisible = true;
};

// The ordered items of one TImageRect, which owns the collection; the collection owns its
// items. It sends no change notification. GUI thread.
class TImageCollection
{
public:
    explicit TImageCollection(TImageRect* owner);
    ~TImageCollection();
    TImageCollection(const TImageCollection&) = delete;
    TImageCollection& operator=(const TImageCollection&) = delete;

    TImageRect* Owner() const { return FOwner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Appends an item named "Image_" + its index, as large as the owner is at this moment.
    TImageItem* Add();
    // nullptr for an index out of range.
    TImageItem* GetImageItem(int index) const;
    // Frees the item; the ones after it move up by one. Ignored for an index out of range.
    void Delete(int index);
    void Clear();

private:
    friend class TImageItem;

    TImageRect* FOwner;
    std::vector<std::unique_ptr<TImageItem>> FItems;
};

// A control that shows nothing but its background colour and its items, in index order, each
// drawn over the ones before it; child widgets show on top of all items. GUI thread.
class TImageRect : public QWidget
{
    Q_OBJECT

public:
    explicit TImageRect(QWidget* parent = nullptr);
    ~TImageRect() override;

    // Owned by the control.
    TImageCollection* Items() const { return FItems.get(); }

    // The item's rectangle in control pixels for the control's current size. As a QRect, so
    // right() and bottom() are inclusive: the exclusive right edge is x() + width().
    QRect GetItemRect(const TImageItem& item) const;

    // The background; by default the palette's base colour (the system window colour).
    QColor Color() const;
    void SetColor(const QColor& color);

    // Kept for layouts that carry it; Qt's layouts place the control.
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align) { FAlign = align; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the items over the background already laid down. An error ends this paint quietly
    // (the items after it are not drawn); the next paint starts again from the first item.
    virtual void Paint(QPainter& painter);

private:
    std::unique_ptr<TImageCollection> FItems;
    QColor FColor; // invalid: follow the palette
    TAlign FAlign = TAlign::alNone;
};
