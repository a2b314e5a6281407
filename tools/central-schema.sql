-- Central database of a chain, as SQLite: every store's closed days, reloaded from the stores'
-- daily backup files, and the stores' settings, number series, activity logs and code lists.
--
-- Column types are those of the store database (tools/store-schema.sql), so that values come
-- back the same. Every table carries StoreID, and each transaction table is keyed by store and
-- business day: a store day is what a reload adds, replaces or refuses as a whole. A date
-- column holds Null or the text 'YYYY-MM-DD hh:mm:ss' of a valid date in the years 100 to 9999
-- (the dates the program holds), which its CHECK makes sure of: the modifier makes SQLite carry
-- a 30 February or a 24:00 over to the next day, so that such a text differs from its own
-- datetime(), and the CAST compares the year as text, not as a number.
--
-- Write-ahead logging: a reload commits one transaction per table section, and each commit
-- then costs one synced append to the log instead of a rollback journal written, synced and
-- deleted. Commits stay as durable as before (synchronous FULL), and a section whose process
-- dies before its commit is never seen. The file must stay on the server's own disk: the log
-- needs shared memory of all programs that open it.
PRAGMA journal_mode = WAL;

CREATE TABLE M_CHECK (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate, '+0 days') AND CAST(OPDate AS TEXT) >= '0100'),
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
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX M_CHECK_StoreDay ON M_CHECK (StoreID, OPDate);

CREATE TABLE OCHECK (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate, '+0 days') AND CAST(OPDate AS TEXT) >= '0100'),
    CheckDate   DATETIME CHECK (CheckDate IS datetime(CheckDate, '+0 days') AND CAST(CheckDate AS TEXT) >= '0100'),
    ShiftID     VARCHAR(10)  COLLATE NOCASE,
    ShiftName   VARCHAR(20)  COLLATE NOCASE,
    CheckNo     VARCHAR(12)  COLLATE NOCASE,
    BillTime    DATETIME CHECK (BillTime IS datetime(BillTime, '+0 days') AND CAST(BillTime AS TEXT) >= '0100'),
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
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX OCHECK_StoreDay ON OCHECK (StoreID, OPDate);

CREATE TABLE ORDERH (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate, '+0 days') AND CAST(OPDate AS TEXT) >= '0100'),
    OrderPID    VARCHAR(20)  COLLATE NOCASE,
    OrderDate   DATETIME CHECK (OrderDate IS datetime(OrderDate, '+0 days') AND CAST(OrderDate AS TEXT) >= '0100'),
    AreaNo      VARCHAR(4)   COLLATE NOCASE,
    TblNo       VARCHAR(6)   COLLATE NOCASE,
    TblName     VARCHAR(20)  COLLATE NOCASE,
    TblSeq      SHORT,
    OrderAmt    CURRENCY,
    CheckNo     VARCHAR(12)  COLLATE NOCASE,
    BillTime    DATETIME CHECK (BillTime IS datetime(BillTime, '+0 days') AND CAST(BillTime AS TEXT) >= '0100'),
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
    EditTime    DATETIME CHECK (EditTime IS datetime(EditTime, '+0 days') AND CAST(EditTime AS TEXT) >= '0100'),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX ORDERH_StoreDay ON ORDERH (StoreID, OPDate);

CREATE TABLE ORDERI (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate, '+0 days') AND CAST(OPDate AS TEXT) >= '0100'),
    OrderDate   DATETIME CHECK (OrderDate IS datetime(OrderDate, '+0 days') AND CAST(OrderDate AS TEXT) >= '0100'),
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
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX ORDERI_StoreDay ON ORDERI (StoreID, OPDate);

CREATE TABLE INVOICE (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    OPDate      DATETIME CHECK (OPDate IS datetime(OPDate, '+0 days') AND CAST(OPDate AS TEXT) >= '0100'),
    CheckNo     VARCHAR(12)  COLLATE NOCASE,
    InvMonth    VARCHAR(5)   COLLATE NOCASE,
    InvDate     DATETIME CHECK (InvDate IS datetime(InvDate, '+0 days') AND CAST(InvDate AS TEXT) >= '0100'),
    InvType     VARCHAR(2)   COLLATE NOCASE,
    InvNo       VARCHAR(10)  COLLATE NOCASE,
    BNo         VARCHAR(8)   COLLATE NOCASE,
    SCharge     CURRENCY,
    InvAmt      CURRENCY,
    DelMark     VARCHAR(1)   COLLATE NOCASE,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    POSID       VARCHAR(10)  COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX INVOICE_StoreDay ON INVOICE (StoreID, OPDate);

CREATE TABLE MATRPT (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    SCDate      DATETIME CHECK (SCDate IS datetime(SCDate, '+0 days') AND CAST(SCDate AS TEXT) >= '0100'),
    SCFlag      VARCHAR(1)   COLLATE NOCASE,
    MatName     VARCHAR(40)  COLLATE NOCASE,
    BBDate      DATETIME CHECK (BBDate IS datetime(BBDate, '+0 days') AND CAST(BBDate AS TEXT) >= '0100'),
    BBQty       DOUBLE,
    InQty       DOUBLE,
    ScrapQty    DOUBLE,
    SaleQty     DOUBLE,
    SCQty       DOUBLE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX MATRPT_StoreDay ON MATRPT (StoreID, SCDate);

CREATE TABLE MATORDER (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    OrderDate   DATETIME CHECK (OrderDate IS datetime(OrderDate, '+0 days') AND CAST(OrderDate AS TEXT) >= '0100'),
    OrderNo     VARCHAR(20)  COLLATE NOCASE,
    MatName     VARCHAR(40)  COLLATE NOCASE,
    Qty         DOUBLE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX MATORDER_StoreDay ON MATORDER (StoreID, OrderDate);

CREATE TABLE M_SLIP (
    RNo         INTEGER PRIMARY KEY,
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    SlipDate    DATETIME CHECK (SlipDate IS datetime(SlipDate, '+0 days') AND CAST(SlipDate AS TEXT) >= '0100'),
    SlipType    VARCHAR(2)   COLLATE NOCASE,
    SlipNo      VARCHAR(20)  COLLATE NOCASE,
    SlipItem    SHORT,
    SlipCode    VARCHAR(10)  COLLATE NOCASE,
    Amt         CURRENCY,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    UPdUserID   VARCHAR(20)  COLLATE NOCASE,
    Remark      VARCHAR(100) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);
CREATE INDEX M_SLIP_StoreDay ON M_SLIP (StoreID, SlipDate);

-- Rows of the chain itself (its own settings, codes, series and log, written by the framework
-- on the central server, which names no store) have the StoreID ''.
CREATE TABLE xxPARAM (
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL DEFAULT '',
    ParamID     VARCHAR(30)  COLLATE NOCASE NOT NULL,
    ParamValue  VARCHAR(255) COLLATE NOCASE,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100')
);

CREATE INDEX xxPARAM_Store ON xxPARAM (StoreID, ParamID);

CREATE TABLE xxCODE (
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL DEFAULT '',
    RNo         INTEGER PRIMARY KEY,
    CodeType    VARCHAR(20)  COLLATE NOCASE NOT NULL,
    Code        VARCHAR(20)  COLLATE NOCASE NOT NULL,
    Dscp        VARCHAR(60)  COLLATE NOCASE,
    Seq         SHORT,
    Remark      VARCHAR(100) COLLATE NOCASE,
    EditInfo    VARCHAR(30)  COLLATE NOCASE,
    EditTime    DATETIME CHECK (EditTime IS datetime(EditTime, '+0 days') AND CAST(EditTime AS TEXT) >= '0100'),
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100'),
    UNIQUE (StoreID, CodeType, Code)
);

CREATE TABLE xxNO (
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL DEFAULT '',
    RNo         INTEGER PRIMARY KEY,
    NoCode      VARCHAR(20)  COLLATE NOCASE NOT NULL,
    NoBy        VARCHAR(20)  COLLATE NOCASE NOT NULL,
    NoNext      LONG,
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100'),
    UpdDate     DATETIME CHECK (UpdDate IS datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100'),
    UNIQUE (StoreID, NoCode, NoBy)
);

CREATE TABLE xxAPLOG (
    StoreID     VARCHAR(10)  COLLATE NOCASE NOT NULL DEFAULT '',
    RNo         INTEGER PRIMARY KEY,
    UserID      VARCHAR(20)  COLLATE NOCASE,
    LoginWS     VARCHAR(30)  COLLATE NOCASE,
    ProgID      VARCHAR(30)  COLLATE NOCASE,
    ActionID    VARCHAR(30)  COLLATE NOCASE,
    LogMsg      VARCHAR(255) COLLATE NOCASE,
    Remark      VARCHAR(255) COLLATE NOCASE DEFAULT '',
    FileDate    DATETIME CHECK (FileDate IS datetime(FileDate, '+0 days') AND CAST(FileDate AS TEXT) >= '0100')
);

CREATE INDEX xxAPLOG_Store ON xxAPLOG (StoreID, FileDate);
