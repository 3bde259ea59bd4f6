-- The database objects the selection library relies on in the host's database:
-- window sizes per program and user, the lock register and its procedure, the
-- numbering definitions, and the text functions the lookup grid's filter calls.
-- SQL dialect 1, character set WIN1252. The file is UTF-8; the builder converts it.

-- Window sizes of the lookup dialogs: Bildschirm holds name=value lines, each value
-- "left,top,width,height" in pixels at 100 % zoom.
CREATE TABLE USERTABLE (
  PROGRAMM    VARCHAR(40) NOT NULL,
  BEDIENERNR  VARCHAR(40) NOT NULL,
  Bildschirm  BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_USERTABLE PRIMARY KEY (PROGRAMM, BEDIENERNR)
);

-- The lock register. One row per locked record (Datei = table, Referenz = record
-- reference) and one login row per operator (Datei = '$BEDIENER$', Referenz = the
-- operator). Anmeldung is the start date of the holder's login, Gesperrt the time
-- the lock was taken. Verbindung and Benutzer name the attachment that took the
-- lock and its database user, so that a lock whose program is gone (crashed, or
-- its network dropped) does not block the row for ever.
CREATE TABLE Locking (
  Datei      VARCHAR(40)  NOT NULL,
  Referenz   VARCHAR(250) NOT NULL,
  Bediener   VARCHAR(40)  NOT NULL,
  Rechner    VARCHAR(60),
  Anmeldung  TIMESTAMP,
  Gesperrt   TIMESTAMP,
  Verbindung DOUBLE PRECISION,
  Benutzer   VARCHAR(63),
  CONSTRAINT PK_LOCKING PRIMARY KEY (Datei, Referenz)
);
CREATE INDEX LOCKING_BEDIENER ON Locking (Bediener);

-- Takes (Flag '1') or releases (Flag '0') a lock and answers with one row.
-- ErrCode:
--   0  granted / released
--   1  login: the operator is logged in on another computer (ABediener, ARechner
--      and ADatum tell who, where and since when)
--   2  no permission: the operator is empty
--   3  the record is locked by another operator or on another computer
--   4  release: the caller holds no such lock (any more)
--   5  unknown flag
-- A lock belongs to operator and computer together: the same operator on the same
-- computer may take it again. A login on the same computer replaces the old one.
-- A lock or login whose attachment no longer exists counts as free. Only attachments
-- the caller can see are judged: its own user's, or every one for SYSDBA, the
-- database owner and RDB$ADMIN. Two takers racing for one free row: the loser's
-- insert fails on the key and it answers 3 with the winner's values (empty while
-- the winner's take is not committed yet).
SET TERM ^ ;
CREATE PROCEDURE KVR_LOCK20 (
  Datei     VARCHAR(40),
  Referenz  VARCHAR(250),
  Bediener  VARCHAR(40),
  Rechner   VARCHAR(60),
  Datum     TIMESTAMP,
  Flag      VARCHAR(1))
RETURNS (
  ErrCode   INTEGER,
  ABediener VARCHAR(40),
  ARechner  VARCHAR(60),
  ADatum    TIMESTAMP)
AS
  DECLARE VARIABLE Jetzt TIMESTAMP;
  DECLARE VARIABLE HVerbindung DOUBLE PRECISION;
  DECLARE VARIABLE HBenutzer VARCHAR(63);
  DECLARE VARIABLE Verwaist SMALLINT = 0;

  DECLARE FUNCTION HolderGone (Verbindung DOUBLE PRECISION, Benutzer VARCHAR(63)) RETURNS SMALLINT
  AS
  BEGIN
    IF (Verbindung IS NULL OR Verbindung = CURRENT_CONNECTION) THEN
      RETURN 0;
    IF (EXISTS (SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :Verbindung)) THEN
      RETURN 0;
    IF (Benutzer = CURRENT_USER OR CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN'
        OR EXISTS (SELECT 1 FROM MON$DATABASE WHERE MON$OWNER = CURRENT_USER)) THEN
      RETURN 1;
    RETURN 0;
  END
BEGIN
  Jetzt = CURRENT_TIMESTAMP;
  ABediener = NULL;
  ARechner = NULL;
  ADatum = NULL;
  IF (COALESCE(TRIM(Bediener), '') = '') THEN
  BEGIN
    ErrCode = 2;
    SUSPEND;
    EXIT;
  END
  Datei = UPPER(TRIM(Datei));

  IF (Flag = '1' AND Datei = '$BEDIENER$') THEN
  BEGIN
    SELECT Bediener, Rechner, Anmeldung, Verbindung, Benutzer FROM Locking
      WHERE Datei = '$BEDIENER$' AND Referenz = :Bediener
      INTO :ABediener, :ARechner, :ADatum, :HVerbindung, :HBenutzer;
    IF (ABediener IS NOT NULL AND ARechner IS DISTINCT FROM :Rechner
        AND HolderGone(HVerbindung, HBenutzer) = 0) THEN
    BEGIN
      ErrCode = 1;
      SUSPEND;
      EXIT;
    END
    BEGIN
      UPDATE OR INSERT INTO Locking (Datei, Referenz, Bediener, Rechner, Anmeldung, Gesperrt, Verbindung, Benutzer)
        VALUES ('$BEDIENER$', :Bediener, :Bediener, :Rechner, :Jetzt, :Jetzt, CURRENT_CONNECTION, CURRENT_USER)
        MATCHING (Datei, Referenz);
      WHEN GDSCODE unique_key_violation, GDSCODE lock_conflict, GDSCODE deadlock, GDSCODE update_conflict DO
      BEGIN
        -- Another login of the operator came first.
        ABediener = NULL;
        ARechner = NULL;
        ADatum = NULL;
        SELECT Bediener, Rechner, Anmeldung FROM Locking
          WHERE Datei = '$BEDIENER$' AND Referenz = :Bediener
          INTO :ABediener, :ARechner, :ADatum;
        ErrCode = 1;
        SUSPEND;
        EXIT;
      END
    END
    ErrCode = 0;
    ABediener = Bediener;
    ARechner = Rechner;
    ADatum = Jetzt;
    SUSPEND;
    EXIT;
  END

  IF (Flag = '1') THEN
  BEGIN
    SELECT Bediener, Rechner, Gesperrt, Verbindung, Benutzer FROM Locking
      WHERE Datei = :Datei AND Referenz = :Referenz
      INTO :ABediener, :ARechner, :ADatum, :HVerbindung, :HBenutzer;
    IF (ABediener IS NOT NULL AND (ABediener <> :Bediener OR ARechner IS DISTINCT FROM :Rechner)) THEN
    BEGIN
      IF (HolderGone(HVerbindung, HBenutzer) = 0) THEN
      BEGIN
        ErrCode = 3;
        SUSPEND;
        EXIT;
      END
      ABediener = NULL;
      Verwaist = 1;
    END
    BEGIN
      -- Left behind by a program that is gone: that very lock makes way.
      IF (Verwaist = 1) THEN
        DELETE FROM Locking WHERE Datei = :Datei AND Referenz = :Referenz AND Verbindung = :HVerbindung;
      IF (ABediener IS NULL) THEN
      BEGIN
        INSERT INTO Locking (Datei, Referenz, Bediener, Rechner, Anmeldung, Gesperrt, Verbindung, Benutzer)
          VALUES (:Datei, :Referenz, :Bediener, :Rechner, :Datum, :Jetzt, CURRENT_CONNECTION, CURRENT_USER);
        ADatum = Jetzt;
      END
      ELSE
        UPDATE Locking SET Verbindung = CURRENT_CONNECTION, Benutzer = CURRENT_USER
          WHERE Datei = :Datei AND Referenz = :Referenz AND Verbindung IS DISTINCT FROM CURRENT_CONNECTION;
      WHEN GDSCODE unique_key_violation, GDSCODE lock_conflict, GDSCODE deadlock, GDSCODE update_conflict DO
      BEGIN
        ABediener = NULL;
        ARechner = NULL;
        ADatum = NULL;
        SELECT Bediener, Rechner, Gesperrt FROM Locking
          WHERE Datei = :Datei AND Referenz = :Referenz
          INTO :ABediener, :ARechner, :ADatum;
        ErrCode = 3;
        SUSPEND;
        EXIT;
      END
    END
    ErrCode = 0;
    ABediener = Bediener;
    ARechner = Rechner;
    SUSPEND;
    EXIT;
  END

  IF (Flag = '0') THEN
  BEGIN
    DELETE FROM Locking
      WHERE Datei = :Datei AND Referenz = :Referenz
        AND Bediener = :Bediener AND Rechner IS NOT DISTINCT FROM :Rechner;
    IF (ROW_COUNT = 0) THEN
      ErrCode = 4;
    ELSE
      ErrCode = 0;
    SUSPEND;
    EXIT;
  END

  ErrCode = 5;
  SUSPEND;
END^
SET TERM ; ^

-- Numbering definitions: Satzart 'TI', Ind1 = table, Ind2... = values of the
-- table's record-kind parameters, F2 = numbered key field, W1/W2 = lowest/highest
-- value, W3 = last value given out, W4 = step. All values are texts.
CREATE TABLE KVRDEF (
  Satzart      VARCHAR(4)  NOT NULL,
  Ind1         VARCHAR(31) NOT NULL,
  Ind2         VARCHAR(40),
  Ind3         VARCHAR(40),
  Ind4         VARCHAR(40),
  Ind5         VARCHAR(40),
  Ind6         VARCHAR(40),
  F2           VARCHAR(31),
  W1           VARCHAR(40),
  W2           VARCHAR(40),
  W3           VARCHAR(40),
  W4           VARCHAR(40),
  Bezeichnung  VARCHAR(60)
);
CREATE INDEX KVRDEF_SATZART ON KVRDEF (Satzart, Ind1);

-- Texts of numbers and date-times inside statements, for the lookup grid's word
-- filter: a comma as decimal separator, no trailing zeros; "dd.mm.yyyy" with
-- " hh:mm:ss" unless the time is midnight. NULL gives NULL.
SET TERM ^ ;
CREATE FUNCTION FloatToStr (Wert DOUBLE PRECISION)
RETURNS VARCHAR(40)
AS
  DECLARE VARIABLE Txt VARCHAR(40);
  DECLARE VARIABLE Exponent VARCHAR(40);
  DECLARE VARIABLE E INTEGER;
BEGIN
  IF (Wert IS NULL) THEN
    RETURN NULL;
  Txt = CAST(Wert AS VARCHAR(40));
  Exponent = '';
  E = POSITION('e' IN LOWER(Txt));
  IF (E > 0) THEN
  BEGIN
    Exponent = SUBSTRING(Txt FROM E);
    Txt = SUBSTRING(Txt FROM 1 FOR E - 1);
  END
  IF (POSITION('.' IN Txt) > 0) THEN
  BEGIN
    Txt = TRIM(TRAILING '0' FROM Txt);
    Txt = TRIM(TRAILING '.' FROM Txt);
  END
  RETURN REPLACE(Txt, '.', ',') || Exponent;
END^

CREATE FUNCTION DateTimeToStr (Wert TIMESTAMP)
RETURNS VARCHAR(20)
AS
  DECLARE VARIABLE Txt VARCHAR(20);
BEGIN
  IF (Wert IS NULL) THEN
    RETURN NULL;
  Txt = LPAD(EXTRACT(DAY FROM Wert), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM Wert), 2, '0')
        || '.' || LPAD(EXTRACT(YEAR FROM Wert), 4, '0');
  IF (EXTRACT(HOUR FROM Wert) <> 0 OR EXTRACT(MINUTE FROM Wert) <> 0
      OR FLOOR(EXTRACT(SECOND FROM Wert)) <> 0) THEN
    Txt = Txt || ' ' || LPAD(EXTRACT(HOUR FROM Wert), 2, '0') || ':'
          || LPAD(EXTRACT(MINUTE FROM Wert), 2, '0') || ':'
          || LPAD(FLOOR(EXTRACT(SECOND FROM Wert)), 2, '0');
  RETURN Txt;
END^
SET TERM ; ^
