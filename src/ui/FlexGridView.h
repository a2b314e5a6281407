#pragma once
// The grid control on screen: a QTableView over a FlexGrid. The grid's first fixed row is the
// frozen header; every other row is a table row, so table row r is grid row r + FixedRows.
// Nothing is stored per cell on the Qt side, so hundreds of thousands of rows stay cheap.

#include <QAbstractTableModel>
#include <QTableView>

#include "grid/FlexGrid.h"

namespace tv {

class FlexGridModel : public QAbstractTableModel, private FlexGridObserver {
    Q_OBJECT

  public:
    explicit FlexGridModel(FlexGrid& grid, QObject* parent = nullptr);
    ~FlexGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int gridRow(int modelRow) const { return modelRow + headerRows(); }
    int modelRow(int gridRow) const { return gridRow - headerRows(); }

  signals:
    void currentCellChanged();
    void sizesChanged();

  private:
    int headerRows() const { return grid_.FixedRows() > 0 ? grid_.FixedRows() : 0; }

    void beginReset() override { beginResetModel(); }
    void endReset() override;
    void beginInsertRows(int first, int last) override;
    void endInsertRows() override;
    void beginRemoveRows(int first, int last) override;
    void endRemoveRows() override;
    void beginInsertCols(int first, int last) override;
    void endInsertCols() override { QAbstractTableModel::endInsertColumns(); }
    void beginRemoveCols(int first, int last) override;
    void endRemoveCols() override { QAbstractTableModel::endRemoveColumns(); }
    void cellsChanged(int row1, int col1, int row2, int col2) override;
    void rowFormatChanged(int, int) override { emit sizesChanged(); }
    void colFormatChanged(int first, int last) override;
    void fixedChanged() override;
    void currentChanged() override { emit currentCellChanged(); }

    FlexGrid& grid_;
    bool headerRowsChanging_ = false;
};

class FlexGridView : public QTableView {
    Q_OBJECT

  public:
    explicit FlexGridView(QWidget* parent = nullptr);

    FlexGrid& grid() { return grid_; }
    const FlexGrid& grid() const { return grid_; }

  signals:
    // The control's Click and DblClick: the grid's current cell is already the clicked one.
    void gridClicked();
    void gridDblClicked();

  protected:
    void updateGeometries() override;

  private:
    void applySizes();
    void followGridCurrent();
    void followViewCurrent(const QModelIndex& current);

    FlexGrid grid_;
    FlexGridModel model_;
    bool syncing_ = false;
};

}  // namespace tv
