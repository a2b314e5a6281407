-- Store database of the MZ72 store system, as SQLite, for demos, tests and benchmarks.
--
-- Column types follow Jet's, so that the data layer reports the same field types:
--   VARCHAR(n) COLLATE NOCASE  Text: declared with CHAR so that "007" stays text, and NOCASE
--                              because Jet compares text without regard to case
--   DATETIME                   Date/Time, always stored as 'YYYY-MM-DD HH:MM:SS': the check
--                              (x IS datetime(x)) refuses any other text or a number, so that
--                              no writer can put a date there that equality and ranges miss
--   CURRENCY, DOUBLE           money, and quantities that can be fractions
--   LONG, SHORT, BIT           Long Integer, Integer, Yes/No
--   RNo INTEGER PRIMARY KEY    the AutoNumber row number of the record helpers
-- Business dates: rows of the open business day carry OPDate NULL; the day is in xxPARAM
-- "OPDATE" as "YYYY/MM/DD".

-- Settings of this database (one entry per key is the rule, not enforced: readers take the
-- first row of a key).
CREATE TABLE xxPARAM (
    ParamID     VARCHAR(30)  COLLATE NOCASE NOT NULL,
    ParamValue  VARCHAR(255) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX xxPARAM_ParamID ON xxPARAM (ParamID);

-- Code lists: PayType (1 credit card, 2 charge account, 3 gift voucher …), Area, Remark.
CREATE TABLE xxCODE (
    RNo         INTEGER PRIMARY KEY,
    CodeType    VARCHAR(20)  COLLATE NOCASE NOT NULL,
    Code        VARCHAR(20)  COLLATE NOCASE NOT NULL,
    Dscp        VARCHAR(60)  COLLATE NOCASE,
    Seq         SHORT,
    Remark      VARCHAR(100) COLLATE NOCASE,
    EditInfo    VARCHAR(30)  COLLATE NOCASE,
    EditTime    DATETIME CHECK (EditTime IS datetime(EditTime)),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate)),
    UNIQUE (CodeType, Code)
);

-- Number series; one row per code and sub-series, so a second first number cannot be added.
CREATE TABLE xxNO (
    RNo         INTEGER PRIMARY KEY,
    NoCode      VARCHAR(20)  COLLATE NOCASE NOT NULL,
    NoBy        VARCHAR(20)  COLLATE NOCASE NOT NULL,
    NoNext      LONG,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate)),
    UNIQUE (NoCode, NoBy)
);

-- Activity log. Remark defaults to empty text when the writer leaves it out.
CREATE TABLE xxAPLOG (
    RNo         INTEGER PRIMARY KEY,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    LoginWS     VARCHAR(30)  COLLATE NOCASE,
    ProgID      VARCHAR(30)  COLLATE NOCASE,
    ActionID    VARCHAR(30)  COLLATE NOCASE,
    LogMsg      VARCHAR(255) COLLATE NOCASE,
    Remark      VARCHAR(255) COLLATE NOCASE DEFAULT '',
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate))
);
CREATE INDEX xxAPLOG_FileDate ON xxAPLOG (FileDate);

-- Menu: the types with the captions of their three price levels, and the dishes.
-- ItemType: S1 set meal, A1 item of a set meal, S2 set meal without items, N1 other dish.
CREATE TABLE MENUTYPE (
    RNo         INTEGER PRIMARY KEY,
    TypeNo      LONG NOT NULL UNIQUE,
    TypeName    VARCHAR(20)  COLLATE NOCASE,
    Price1Cap   VARCHAR(10)  COLLATE NOCASE,
    Price2Cap   VARCHAR(10)  COLLATE NOCASE,
    Price3Cap   VARCHAR(10)  COLLATE NOCASE,
    EditInfo    VARCHAR(30)  COLLATE NOCASE,
    EditTime    DATETIME CHECK (EditTime IS datetime(EditTime)),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);

CREATE TABLE MENU (
    RNo         INTEGER PRIMARY KEY,
    MenuNo      VARCHAR(10)  COLLATE NOCASE NOT NULL UNIQUE,
    TypeNo      LONG,
    ItemName    VARCHAR(40)  COLLATE NOCASE,
    ItemType    VARCHAR(2)   COLLATE NOCASE,
    Price1      CURRENCY,
    Price2      CURRENCY,
    Price3      CURRENCY,
    KPort       VARCHAR(10)  COLLATE NOCASE,
    StopSale    BIT DEFAULT 0,
    EditInfo    VARCHAR(30)  COLLATE NOCASE,
    EditTime    DATETIME CHECK (EditTime IS datetime(EditTime)),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX MENU_ItemName ON MENU (ItemName);

-- Shifts; BTime and ETime are "HH:MM".
CREATE TABLE SHIFT (
    RNo         INTEGER PRIMARY KEY,
    ShiftID     VARCHAR(10)  COLLATE NOCASE NOT NULL UNIQUE,
    ShiftName   VARCHAR(20)  COLLATE NOCASE,
    BTime       VARCHAR(5)   COLLATE NOCASE,
    ETime       VARCHAR(5)   COLLATE NOCASE,
    EditInfo    VARCHAR(30)  COLLATE NOCASE,
    EditTime    DATETIME CHECK (EditTime IS datetime(EditTime)),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);

-- Users and rights of the menu program (kept in this file when a demo has no menu database).
-- Flags are 'Y' or 'N'.
CREATE TABLE VX_User (
    RNo         INTEGER PRIMARY KEY,
    UserID      VARCHAR(20)  COLLATE NOCASE NOT NULL UNIQUE,
    UserName    VARCHAR(30)  COLLATE NOCASE,
    GrpID       VARCHAR(20)  COLLATE NOCASE,
    UserPwd     VARCHAR(64)  COLLATE NOCASE,
    PwdUpdDate  DATETIME CHECK (PwdUpdDate IS datetime(PwdUpdDate)),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);

CREATE TABLE VX_Right (
    RNo         INTEGER PRIMARY KEY,
    GrpID       VARCHAR(20)  COLLATE NOCASE NOT NULL,
    ProgID      VARCHAR(30)  COLLATE NOCASE NOT NULL,
    RFlag       VARCHAR(1)   COLLATE NOCASE,
    AFlag       VARCHAR(1)   COLLATE NOCASE,
    DFlag       VARCHAR(1)   COLLATE NOCASE,
    UFlag       VARCHAR(1)   COLLATE NOCASE,
    QFlag       VARCHAR(1)   COLLATE NOCASE,
    PFlag       VARCHAR(1)   COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate)),
    UNIQUE (GrpID, ProgID)
);

-- The eight transaction tables. Each carries StoreID, because the daily backup writes it as
-- its first column and the reload inserts every column of a section.

-- Day close: one row per store and closed business day.
CREATE TABLE M_CHECK (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate)),
    UserID      VARCHAR(20)  COLLATE NOCASE,
    CustTotal   LONG,
    OrderAmt    CURRENCY,
    Service     CURRENCY,
    Tax         CURRENCY,
    Discount    CURRENCY,
    CheckAmt    CURRENCY,
    CashAmt     CURRENCY,
    CardAmt     CURRENCY,
    SignAmt     CURRENCY,
    PPayAmt     CURRENCY,
    OtherAmt    CURRENCY,
    POSID       VARCHAR(10)  COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX M_CHECK_OPDate ON M_CHECK (OPDate, StoreID);

-- Bills. PayType is a PayType code of xxCODE ('0' cash).
CREATE TABLE OCHECK (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate)),
    CheckDate   DATETIME CHECK (CheckDate IS datetime(CheckDate)),
    ShiftID     VARCHAR(10)  COLLATE NOCASE,
    ShiftName   VARCHAR(20)  COLLATE NOCASE,
    CheckNo     VARCHAR(12)  COLLATE NOCASE,
    BillTime    DATETIME CHECK (BillTime IS datetime(BillTime)),
    OrderAmt    CURRENCY,
    Service     CURRENCY,
    Discount    CURRENCY,
    Tax         CURRENCY,
    CheckAmt    CURRENCY,
    CashAmt     CURRENCY,
    PayType     VARCHAR(2)   COLLATE NOCASE,
    CustNo      VARCHAR(12)  COLLATE NOCASE,
    VIPNo       VARCHAR(12)  COLLATE NOCASE,
    CustTotal   SHORT,
    CustCount01 SHORT,
    CustCount02 SHORT,
    CustCount03 SHORT,
    CustCount04 SHORT,
    ServID      VARCHAR(10)  COLLATE NOCASE,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    POSID       VARCHAR(10)  COLLATE NOCASE,
    DelMark     VARCHAR(1)   COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX OCHECK_OPDate ON OCHECK (OPDate, CheckNo);

-- Order headers. OrderPID is the order number, unique per business day across the stores of
-- the file; OrderDate is the calendar day, FileDate the time the guests sat down.
CREATE TABLE ORDERH (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate)),
    OrderPID    VARCHAR(20)  COLLATE NOCASE,
    OrderDate   DATETIME CHECK (OrderDate IS datetime(OrderDate)),
    AreaNo      VARCHAR(4)   COLLATE NOCASE,
    TblNo       VARCHAR(6)   COLLATE NOCASE,
    TblName     VARCHAR(20)  COLLATE NOCASE,
    TblSeq      SHORT,
    OrderAmt    CURRENCY,
    CheckNo     VARCHAR(12)  COLLATE NOCASE,
    BillTime    DATETIME CHECK (BillTime IS datetime(BillTime)),
    CustTotal   SHORT,
    CustCount01 SHORT,
    CustCount02 SHORT,
    CustCount03 SHORT,
    CustCount04 SHORT,
    ServID      VARCHAR(10)  COLLATE NOCASE,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    POSID       VARCHAR(10)  COLLATE NOCASE,
    EditInfo    VARCHAR(30)  COLLATE NOCASE,
    EditTime    DATETIME CHECK (EditTime IS datetime(EditTime)),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX ORDERH_Order ON ORDERH (OPDate, OrderPID);
CREATE INDEX ORDERH_Store ON ORDERH (OPDate, StoreID);

-- Order lines. OrderTime is the text "HH:MM:SS" of the round the line was sent in (lines of
-- one round share it); PriceType '1' to '3' picks the price level, PriceCap its caption;
-- DelMark 'Y' marks a line taken back.
CREATE TABLE ORDERI (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate)),
    OrderDate   DATETIME CHECK (OrderDate IS datetime(OrderDate)),
    OrderPID    VARCHAR(20)  COLLATE NOCASE,
    OrderTime   VARCHAR(8)   COLLATE NOCASE,
    TblName     VARCHAR(20)  COLLATE NOCASE,
    TblSeq      SHORT,
    TypeNo      LONG,
    ListNo      SHORT,
    ItemName    VARCHAR(40)  COLLATE NOCASE,
    ItemType    VARCHAR(2)   COLLATE NOCASE,
    Price       CURRENCY,
    Qty         SHORT,
    Amt         CURRENCY,
    PriceType   VARCHAR(1)   COLLATE NOCASE,
    PriceCap    VARCHAR(10)  COLLATE NOCASE,
    KPort       VARCHAR(10)  COLLATE NOCASE,
    POSID       VARCHAR(10)  COLLATE NOCASE,
    DelMark     VARCHAR(1)   COLLATE NOCASE,
    KPMark      VARCHAR(10)  COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX ORDERI_Order ON ORDERI (OPDate, OrderPID);
CREATE INDEX ORDERI_ItemType ON ORDERI (ItemType, OPDate);
CREATE INDEX ORDERI_ItemName ON ORDERI (ItemName, OPDate);

-- The order lines that stand: those not taken back.
CREATE VIEW vieworderi AS
    SELECT * FROM ORDERI WHERE DelMark IS NULL OR DelMark <> 'Y';

-- Uniform invoices. InvMonth is the invoice period, ROC year and its even month ("11304");
-- InvType '2' two-part, '3' three-part with the buyer's number BNo.
CREATE TABLE INVOICE (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate)),
    CheckNo     VARCHAR(12)  COLLATE NOCASE,
    InvMonth    VARCHAR(5)   COLLATE NOCASE,
    InvDate     DATETIME CHECK (InvDate IS datetime(InvDate)),
    InvType     VARCHAR(2)   COLLATE NOCASE,
    InvNo       VARCHAR(10)  COLLATE NOCASE,
    BNo         VARCHAR(8)   COLLATE NOCASE,
    SCharge     CURRENCY,
    InvAmt      CURRENCY,
    DelMark     VARCHAR(1)   COLLATE NOCASE,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    POSID       VARCHAR(10)  COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX INVOICE_OPDate ON INVOICE (OPDate);

-- Daily stock count per material: opening balance (BB) + in − scrap − sold = counted (SC).
CREATE TABLE MATRPT (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    SCDate      DATETIME CHECK (SCDate IS datetime(SCDate)),
    SCFlag      VARCHAR(1)   COLLATE NOCASE,
    MatName     VARCHAR(40)  COLLATE NOCASE,
    BBDate      DATETIME CHECK (BBDate IS datetime(BBDate)),
    BBQty       DOUBLE,
    InQty       DOUBLE,
    ScrapQty    DOUBLE,
    SaleQty     DOUBLE,
    SCQty       DOUBLE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX MATRPT_SCDate ON MATRPT (SCDate);

-- Material orders to the supplier.
CREATE TABLE MATORDER (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    OrderDate   DATETIME CHECK (OrderDate IS datetime(OrderDate)),
    OrderNo     VARCHAR(20)  COLLATE NOCASE,
    MatName     VARCHAR(40)  COLLATE NOCASE,
    Qty         DOUBLE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX MATORDER_OrderDate ON MATORDER (OrderDate);

-- Petty-cash slips: SlipType '1' income, '2' expense; SlipItem is the line of the slip.
CREATE TABLE M_SLIP (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE,
    SlipDate    DATETIME CHECK (SlipDate IS datetime(SlipDate)),
    SlipType    VARCHAR(2)   COLLATE NOCASE,
    SlipNo      VARCHAR(20)  COLLATE NOCASE,
    SlipItem    SHORT,
    SlipCode    VARCHAR(10)  COLLATE NOCASE,
    Amt         CURRENCY,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    UPdUserID   VARCHAR(20)  COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate)),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate))
);
CREATE INDEX M_SLIP_SlipDate ON M_SLIP (SlipDate);
