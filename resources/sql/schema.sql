-- Market-data store. The server compares table names without regard to case
-- (lower_case_table_names=1): statements name the tables in several cases.
-- Data is a date-time serial number (days since 1899-12-30).

CREATE TABLE IF NOT EXISTS Anagrafica (
  CodDB            VARCHAR(40)  NOT NULL PRIMARY KEY,
  Descr            VARCHAR(120) NOT NULL DEFAULT '',
  LinkIB           VARCHAR(40)  NOT NULL DEFAULT '',
  ReqToIB          INT          NOT NULL DEFAULT 0,
  MercIB           VARCHAR(40)  NOT NULL DEFAULT '',
  SecIB            INT          NOT NULL DEFAULT 0,
  CurIB            VARCHAR(10)  NOT NULL DEFAULT '',
  ScadIB           VARCHAR(20)  NOT NULL DEFAULT '',
  BarreTT          BIGINT       NOT NULL DEFAULT 0,
  BarreA           BIGINT       NOT NULL DEFAULT 0,
  BarreB           BIGINT       NOT NULL DEFAULT 0,
  BlockTrade       BIGINT       NOT NULL DEFAULT 0,
  Overshooting     DOUBLE       NOT NULL DEFAULT 0,
  OvershootingB    DOUBLE       NOT NULL DEFAULT 0,
  DecayMM          DOUBLE       NOT NULL DEFAULT 0,
  DecayPress       DOUBLE       NOT NULL DEFAULT 0,
  BarreMM          INT          NOT NULL DEFAULT 0,
  SecIndVolumi     INT          NOT NULL DEFAULT 0,
  NumDecimali      INT          NOT NULL DEFAULT 0,
  LinkVisualTrader VARCHAR(40)  NOT NULL DEFAULT '',
  LinkWeBank       VARCHAR(40)  NOT NULL DEFAULT '',
  PressBook        BIGINT       NOT NULL DEFAULT 0,
  Multiplier       VARCHAR(20)  NOT NULL DEFAULT '',
  Tick             DOUBLE       NOT NULL DEFAULT 0,
  OraOpen1         VARCHAR(12)  NOT NULL DEFAULT '',
  OraOpen2         VARCHAR(12)  NOT NULL DEFAULT '',
  OraClose1        VARCHAR(12)  NOT NULL DEFAULT '',
  OraClose2        VARCHAR(12)  NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- One row per recorded trade (Tipo 2) or quote (0 bid, 1 ask).
CREATE TABLE IF NOT EXISTS REALTIME (
  Id     BIGINT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
  CodIB  VARCHAR(40) NOT NULL,
  Tipo   INT         NOT NULL,
  Data   DOUBLE      NOT NULL,
  Prezzo DOUBLE      NOT NULL,
  Volume BIGINT      NOT NULL,
  -- The source step's verdict of a trade: the day's volume it rose from, 1 for the day's or
  -- the start's first trade taken whole, and its trading day (a serial day number: across
  -- midnight not the calendar's). NULL for quotes and rows of earlier versions.
  VolPrima BIGINT    NULL,
  Primo  TINYINT     NULL,
  Giorno INT         NULL,
  KEY ix_realtime_cod_data (CodIB, Data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Closed constant-volume bars of series 1, 2 and 3.
CREATE TABLE IF NOT EXISTS barrett (
  Id    BIGINT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
  CodIB VARCHAR(40) NOT NULL,
  OP DOUBLE NOT NULL, HI DOUBLE NOT NULL, LO DOUBLE NOT NULL, CL DOUBLE NOT NULL,
  Data  DOUBLE      NOT NULL,
  VSI   DOUBLE      NOT NULL DEFAULT 0,
  KEY ix_barrett_cod_data (CodIB, Data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS barreA (
  Id    BIGINT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
  CodIB VARCHAR(40) NOT NULL,
  OP DOUBLE NOT NULL, HI DOUBLE NOT NULL, LO DOUBLE NOT NULL, CL DOUBLE NOT NULL,
  Data  DOUBLE      NOT NULL,
  VSI   DOUBLE      NOT NULL DEFAULT 0,
  KEY ix_barrea_cod_data (CodIB, Data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS barreB (
  Id    BIGINT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
  CodIB VARCHAR(40) NOT NULL,
  OP DOUBLE NOT NULL, HI DOUBLE NOT NULL, LO DOUBLE NOT NULL, CL DOUBLE NOT NULL,
  Data  DOUBLE      NOT NULL,
  VSI   DOUBLE      NOT NULL DEFAULT 0,
  KEY ix_barreb_cod_data (CodIB, Data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- One row per day: the bars of the day's two sessions.
CREATE TABLE IF NOT EXISTS barreD (
  Id    BIGINT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
  CodIB VARCHAR(40) NOT NULL,
  OP DOUBLE NOT NULL, HI DOUBLE NOT NULL, LO DOUBLE NOT NULL, CL DOUBLE NOT NULL,
  Data    DOUBLE NOT NULL,
  Volume  BIGINT NOT NULL DEFAULT 0,
  OP2 DOUBLE NOT NULL DEFAULT 0, HI2 DOUBLE NOT NULL DEFAULT 0,
  LO2 DOUBLE NOT NULL DEFAULT 0, CL2 DOUBLE NOT NULL DEFAULT 0,
  Volume2 BIGINT NOT NULL DEFAULT 0,
  vWap  DOUBLE NOT NULL DEFAULT 0,
  vWap2 DOUBLE NOT NULL DEFAULT 0,
  KEY ix_barred_cod_data (CodIB, Data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The day's volume at each traded price, plus marker rows (Prezzo = -1, Volume = -1)
-- carrying the session open and close prices.
CREATE TABLE IF NOT EXISTS ISTO (
  Id     BIGINT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
  CodIB  VARCHAR(40) NOT NULL,
  Prezzo DOUBLE      NOT NULL,
  Data   DOUBLE      NOT NULL,
  Volume BIGINT      NOT NULL,
  OP1 DOUBLE NOT NULL DEFAULT 0, OP2 DOUBLE NOT NULL DEFAULT 0,
  CL1 DOUBLE NOT NULL DEFAULT 0, CL2 DOUBLE NOT NULL DEFAULT 0,
  KEY ix_isto_cod_data (CodIB, Data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
