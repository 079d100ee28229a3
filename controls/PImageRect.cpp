// SPDX-License-Identifier: MIT
#include "controls/PImageRect.h"

#include "controls/ImageAccessibility.h"

#include <QPainter>
#include <QPalette>

// --- TImageItem ---------------------------------------------------------------------------------

TImageItem::TImageItem(TImageCollection* collection)
    : FCollection(collection), FOwnerControl(collection->Owner()),
      FName(QStringLiteral("Image_%1").arg(collection->Count()))
{
    // Without an owner the size stays at the header's 0 by 0. The owner's size is copied once, so
    // a later resize of the control does not reach the item.
    if (FOwnerControl) {
        FWidth = FOwnerControl->width();
        FHeight = FOwnerControl->height();
    }
}

TImageItem::~TImageItem() = default;

int TImageItem::Index() const
{
    if (!FCollection)
        return -1;
    // The position is searched for by address rather than stored, so Delete has no indexes to
    // renumber.
    for (int i = 0; i < FCollection->Count(); ++i) {
        if (FCollection->FItems[i].get() == this)
            return i;
    }
    return -1;
}

bool TImageItem::AssignTo(QObject* destination) const
{
    auto* item = qobject_cast<TImageItem*>(destination);
    if (!item)
        return false;
    item->SetPicture(FPicture);
    return true;
}

// --- TImageCollection ---------------------------------------------------------------------------

TImageCollection::TImageCollection(TImageRect* owner) : FOwner(owner) {}

TImageCollection::~TImageCollection() = default;

TImageItem* TImageCollection::Add()
{
    // The item is built before it is appended, so Count() in its constructor is still the index it
    // will get: the third item is named Image_2. Names can repeat after a Delete, as they are not
    // renumbered. The constructor is private, which rules out std::make_unique here.
    FItems.push_back(std::unique_ptr<TImageItem>(new TImageItem(this)));
    return FItems.back().get();
}

TImageItem* TImageCollection::GetImageItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[index].get();
}

void TImageCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Destroys the item, so pointers to it from Add or GetImageItem dangle. Pointers to the other
    // items stay valid, because only their owning pointers move within the vector.
    FItems.erase(FItems.begin() + index);
}

void TImageCollection::Clear()
{
    FItems.clear();
}

// --- TImageRect ---------------------------------------------------------------------------------

TImageRect::TImageRect(QWidget* parent)
    : QWidget(parent), FItems(std::make_unique<TImageCollection>(this))
{
    resize(105, 105);
    InstallImageAccessibility();
    setAccessibleName(QStringLiteral("Image"));
}

TImageRect::~TImageRect() = default;

QRect TImageRect::GetItemRect(const TImageItem& item) const
{
    // Alignments are worked out for each item alone, so two alTop items overlap instead of
    // stacking. In a 105 by 105 control an alBottom item of height 20 gets {0, 85, 105, 20}; an
    // item taller than the control gets a negative top.
    const int w = width();
    const int h = height();
    switch (item.Align()) {
    case TAlign::alTop:
        return {0, 0, w, item.Height()};
    case TAlign::alBottom:
        return {0, h - item.Height(), w, item.Height()};
    case TAlign::alLeft:
        return {0, 0, item.Width(), h};
    case TAlign::alRight:
        return {w - item.Width(), 0, item.Width(), h};
    case TAlign::alClient:
        return {0, 0, w, h};
    case TAlign::alNone:
    case TAlign::alCustom:
        break;
    }
    return {item.Left(), item.Top(), item.Width(), item.Height()};
}

QColor TImageRect::Color() const
{
    // The palette is read at each call, so a palette change shows until a valid colour is set;
    // setting an invalid one returns to the palette.
    return FColor.isValid() ? FColor : palette().color(QPalette::Base);
}

void TImageRect::SetColor(const QColor& color)
{
    FColor = color;
    update();
}

void TImageRect::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color());
    Paint(painter);
}

void TImageRect::Paint(QPainter& painter)
{
    for (int i = 0; i < FItems->Count(); ++i) {
        const TImageItem& item = *FItems->GetImageItem(i);
        if (item.Picture().isNull() || !item.Visible())
            continue;
        const QRect target = GetItemRect(item);
        if (item.Stretch()) {
            // An empty or inverted rectangle has no room for a scaled picture.
            if (!target.isEmpty())
                painter.drawPixmap(target, item.Picture());
        } else {
            // The picture keeps its own size here, and the item's width and height only help to
            // place it. With alRight and width 30 in a 105 pixel control it starts at x = 75, so a
            // 50 pixel picture loses its last 20 pixels at the edge.
            painter.drawPixmap(target.topLeft(), item.Picture());
        }
    }
}
