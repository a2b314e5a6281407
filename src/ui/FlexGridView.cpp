#include "ui/FlexGridView.h"

#include <QHeaderView>
#include <QPalette>

#include "ui/Twips.h"

namespace tv {
namespace {

Qt::Alignment qtAlignment(FlexAlignment alignment) {
    static constexpr Qt::Alignment kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                    Qt::AlignRight};
    static constexpr Qt::Alignment kVertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    if (alignment == flexAlignGeneral) return Qt::AlignLeft | Qt::AlignVCenter;
    return kHorizontal[alignment / 3] | kVertical[alignment % 3];
}

}  // namespace

FlexGridModel::FlexGridModel(FlexGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
    grid_.addObserver(this);
}

FlexGridModel::~FlexGridModel() {
    grid_.removeObserver(this);
}

int FlexGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, grid_.Rows() - headerRows());
}

int FlexGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.Cols();
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = gridRow(index.row());
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            const std::string_view text = grid_.cellView(row, col);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(qtAlignment(grid_.displayAlignment(row, col)));
        case Qt::BackgroundRole:
            if (grid_.IsSelected(row)) return QPalette().color(QPalette::Highlight);
            if (col < grid_.FixedCols()) return QPalette().color(QPalette::Button);
            return {};
        case Qt::ForegroundRole:
            if (grid_.IsSelected(row)) return QPalette().color(QPalette::HighlightedText);
            return {};
        default:
            return {};
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || headerRows() == 0 || section >= grid_.Cols()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(grid_.TextMatrix(0, section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(qtAlignment(grid_.displayAlignment(0, section)));
    return {};
}

void FlexGridModel::endReset() {
    endResetModel();
    emit sizesChanged();
    emit currentCellChanged();
}

void FlexGridModel::beginInsertRows(int first, int last) {
    if (first < headerRows()) {
        headerRowsChanging_ = true;
        beginResetModel();
        return;
    }
    QAbstractTableModel::beginInsertRows(QModelIndex(), modelRow(first), modelRow(last));
}

void FlexGridModel::endInsertRows() {
    if (std::exchange(headerRowsChanging_, false))
        endResetModel();
    else
        QAbstractTableModel::endInsertRows();
}

void FlexGridModel::beginRemoveRows(int first, int last) {
    if (first < headerRows()) {
        headerRowsChanging_ = true;
        beginResetModel();
        return;
    }
    QAbstractTableModel::beginRemoveRows(QModelIndex(), modelRow(first), modelRow(last));
}

void FlexGridModel::endRemoveRows() {
    if (std::exchange(headerRowsChanging_, false))
        endResetModel();
    else
        QAbstractTableModel::endRemoveRows();
}

void FlexGridModel::beginInsertCols(int first, int last) {
    QAbstractTableModel::beginInsertColumns(QModelIndex(), first, last);
}

void FlexGridModel::beginRemoveCols(int first, int last) {
    QAbstractTableModel::beginRemoveColumns(QModelIndex(), first, last);
}

void FlexGridModel::cellsChanged(int row1, int col1, int row2, int col2) {
    if (row1 < headerRows()) emit headerDataChanged(Qt::Horizontal, col1, col2);
    const int first = std::max(modelRow(row1), 0);
    const int last = modelRow(row2);
    if (last >= first) emit dataChanged(index(first, col1), index(last, col2));
}

void FlexGridModel::colFormatChanged(int first, int last) {
    emit headerDataChanged(Qt::Horizontal, first, last);
    if (rowCount() > 0) emit dataChanged(index(0, first), index(rowCount() - 1, last));
    emit sizesChanged();
}

void FlexGridModel::fixedChanged() {
    beginResetModel();
    endResetModel();
}

FlexGridView::FlexGridView(QWidget* parent) : QTableView(parent), model_(grid_) {
    setModel(&model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    connect(&model_, &FlexGridModel::sizesChanged, this, &FlexGridView::applySizes);
    connect(&model_, &FlexGridModel::currentCellChanged, this, &FlexGridView::followGridCurrent);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { followViewCurrent(current); });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        followViewCurrent(index);
        emit gridClicked();
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        followViewCurrent(index);
        emit gridDblClicked();
    });
    applySizes();
}

// A grid not on screen leaves its header and scroll bar geometry to its showing, which lays the
// view out anyway: working it out measures every header text, which the window start would
// otherwise pay for each grid on a page not shown yet.
void FlexGridView::updateGeometries() {
    if (isVisible()) QTableView::updateGeometries();
}

void FlexGridView::applySizes() {
    for (int col = 0; col < grid_.Cols(); ++col) {
        const int width = grid_.ColWidth(col);
        setColumnWidth(col,
                       width < 0 ? horizontalHeader()->defaultSectionSize() : twipsToPixels(width));
    }
    horizontalHeader()->setVisible(grid_.FixedRows() > 0);
    const int rows = model_.rowCount();
    // Rows without a height of their own keep the view's uniform default, which keeps
    // scrolling through a large grid cheap.
    for (int row = 0; row < rows; ++row) {
        const int height = grid_.RowHeight(model_.gridRow(row));
        if (height >= 0) setRowHeight(row, twipsToPixels(height));
    }
}

void FlexGridView::followGridCurrent() {
    if (syncing_) return;
    syncing_ = true;
    const int row = model_.modelRow(grid_.Row());
    const QModelIndex index = model_.index(row, std::max(grid_.Col(), 0));
    if (index.isValid())
        setCurrentIndex(index);
    else
        selectionModel()->clearCurrentIndex();
    syncing_ = false;
}

void FlexGridView::followViewCurrent(const QModelIndex& current) {
    if (syncing_ || !current.isValid()) return;
    syncing_ = true;
    grid_.Select(model_.gridRow(current.row()), current.column());
    syncing_ = false;
}

}  // namespace tv
