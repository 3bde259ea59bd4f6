-- The demo schema: customers (KUNDEN) with text, integer, float, date and memo
-- columns and the change stamp pair AENDBED/AENDDATUM, and their contacts
-- (KONTAKTE, a detail table keyed by customer and running number).
-- DEMO_FILL_KUNDEN writes deterministic German customers; the demo data script
-- calls it for a few thousand rows, the benchmarks for a million.
--
-- Firebird walks an index in one direction only, so every navigation key has an
-- ascending and a descending index: reading the reversed order (the last rows
-- first) then costs no sort of the whole table.

CREATE TABLE KUNDEN (
  KDNR        INTEGER NOT NULL,
  NAME        VARCHAR(40) NOT NULL,
  VORNAME     VARCHAR(30),
  STRASSE     VARCHAR(40),
  PLZ         CHAR(5),
  ORT         VARCHAR(30),
  LAND        CHAR(3),
  TELEFON     VARCHAR(20),
  GEBURTSTAG  DATE,
  KUNDESEIT   DATE,
  UMSATZ      DOUBLE PRECISION,
  RABATT      NUMERIC(4,2),
  BONITAET    SMALLINT,
  BEMERKUNG   BLOB SUB_TYPE TEXT,
  AENDBED     VARCHAR(20),
  AENDDATUM   DATE,
  CONSTRAINT PK_KUNDEN PRIMARY KEY (KDNR)
);
CREATE DESCENDING INDEX KUNDEN_KDNR_DESC ON KUNDEN (KDNR);
CREATE INDEX KUNDEN_NAME ON KUNDEN (NAME, KDNR);
CREATE DESCENDING INDEX KUNDEN_NAME_DESC ON KUNDEN (NAME, KDNR);
-- The lookup grid compares upper(column) with the typed words; a word typed as a
-- prefix finds its rows through these instead of reading the whole table.
CREATE INDEX KUNDEN_NAME_UPPER ON KUNDEN COMPUTED BY (UPPER(NAME));
CREATE INDEX KUNDEN_VORNAME_UPPER ON KUNDEN COMPUTED BY (UPPER(VORNAME));
CREATE INDEX KUNDEN_ORT_UPPER ON KUNDEN COMPUTED BY (UPPER(ORT));

CREATE TABLE KONTAKTE (
  KDNR     INTEGER NOT NULL,
  LFDNR    INTEGER NOT NULL,
  DATUM    DATE,
  ART      VARCHAR(20),
  NOTIZ    VARCHAR(200),
  AENDBED  VARCHAR(20),
  AENDDATUM DATE,
  CONSTRAINT PK_KONTAKTE PRIMARY KEY (KDNR, LFDNR)
);
CREATE DESCENDING INDEX KONTAKTE_DESC ON KONTAKTE (KDNR, LFDNR);

SET TERM ^ ;
-- Customers VON to BIS (KDNR = the running number). Every column is a function of
-- the number alone, so each run writes the same rows.
CREATE PROCEDURE DEMO_FILL_KUNDEN (VON INTEGER, BIS INTEGER)
AS
  DECLARE VARIABLE I INTEGER;
  DECLARE VARIABLE NR INTEGER;
  DECLARE VARIABLE ORTNR INTEGER;
  DECLARE VARIABLE NAME VARCHAR(40);
  DECLARE VARIABLE VORNAME VARCHAR(30);
  DECLARE VARIABLE STRASSE VARCHAR(40);
  DECLARE VARIABLE PLZ CHAR(5);
  DECLARE VARIABLE ORT VARCHAR(30);
  DECLARE VARIABLE LAND CHAR(3);
  DECLARE VARIABLE UMSATZ DOUBLE PRECISION;
  DECLARE VARIABLE BEMERKUNG VARCHAR(200);
  DECLARE VARIABLE SEIT DATE;
  DECLARE VARIABLE HNR INTEGER;
  DECLARE VARIABLE VORWAHL INTEGER;
  DECLARE VARIABLE RUFNR INTEGER;
  DECLARE VARIABLE STUFE INTEGER;
BEGIN
  -- Dialect 1 computes MOD and division in floating point; integer variables
  -- take the results, so that they turn into texts without decimals.
  I = VON;
  WHILE (I <= BIS) DO
  BEGIN
    NR = MOD(MOD(I, 100003) * 7 + (I - MOD(I, 97)) / 97, 40);
    NAME = DECODE(NR,
      0, 'Müller', 1, 'Schmidt', 2, 'Schneider', 3, 'Fischer', 4, 'Weber',
      5, 'Meyer', 6, 'Wagner', 7, 'Becker', 8, 'Schulz', 9, 'Hoffmann',
      10, 'Schäfer', 11, 'Koch', 12, 'Bauer', 13, 'Richter', 14, 'Klein',
      15, 'Wolf', 16, 'Schröder', 17, 'Neumann', 18, 'Schwarz', 19, 'Zimmermann',
      20, 'Braun', 21, 'Krüger', 22, 'Hofmann', 23, 'Hartmann', 24, 'Lange',
      25, 'Schmitt', 26, 'Werner', 27, 'Schmitz', 28, 'Krause', 29, 'Meier',
      30, 'Lehmann', 31, 'Schmid', 32, 'Schulze', 33, 'Maier', 34, 'Köhler',
      35, 'Herrmann', 36, 'König', 37, 'Walter', 38, 'Mayer', 'Huber');
    -- A few names that quoting must survive.
    IF (MOD(I, 1000) = 0) THEN
      NAME = 'Gasthaus "Zur Post"';
    ELSE IF (MOD(I, 500) = 0) THEN
      NAME = 'O''Brien';

    NR = MOD(MOD(I, 100019) * 11 + (I - MOD(I, 13)) / 13, 30);
    VORNAME = DECODE(NR,
      0, 'Anna', 1, 'Hans', 2, 'Peter', 3, 'Ursula', 4, 'Jürgen',
      5, 'Monika', 6, 'Klaus', 7, 'Sabine', 8, 'Wolfgang', 9, 'Petra',
      10, 'Michael', 11, 'Andrea', 12, 'Thomas', 13, 'Birgit', 14, 'Stefan',
      15, 'Gabriele', 16, 'Uwe', 17, 'Renate', 18, 'Dieter', 19, 'Karin',
      20, 'Günter', 21, 'Heike', 22, 'Jörg', 23, 'Susanne', 24, 'Frank',
      25, 'Brigitte', 26, 'Bernd', 27, 'Claudia', 28, 'Matthias', 'Jutta');

    HNR = MOD(I * 37, 150) + 1;
    NR = MOD(MOD(I, 100043) * 3 + (I - MOD(I, 29)) / 29, 20);
    STRASSE = DECODE(NR,
      0, 'Hauptstraße', 1, 'Bahnhofstraße', 2, 'Gartenweg', 3, 'Schulstraße',
      4, 'Dorfstraße', 5, 'Bergstraße', 6, 'Lindenallee', 7, 'Kirchplatz',
      8, 'Am Markt', 9, 'Goethestraße', 10, 'Schillerstraße', 11, 'Rosenweg',
      12, 'Waldstraße', 13, 'Mühlenweg', 14, 'Birkenweg', 15, 'Parkstraße',
      16, 'Ringstraße', 17, 'Wiesenstraße', 18, 'Brückenstraße', 'Lessingstraße')
      || ' ' || HNR;

    ORTNR = MOD(MOD(I, 100057) * 13 + (I - MOD(I, 7)) / 7, 28);
    PLZ = DECODE(ORTNR,
      0, '10115', 1, '20095', 2, '80331', 3, '50667', 4, '60311', 5, '70173',
      6, '40213', 7, '44135', 8, '45127', 9, '04109', 10, '28195', 11, '01067',
      12, '30159', 13, '90402', 14, '47051', 15, '44787', 16, '42103', 17, '33602',
      18, '53111', 19, '48143', 20, '76133', 21, '68159', 22, '86150', 23, '65183',
      24, '41061', 25, '1010', 26, '8001', '5020');
    ORT = DECODE(ORTNR,
      0, 'Berlin', 1, 'Hamburg', 2, 'München', 3, 'Köln', 4, 'Frankfurt am Main',
      5, 'Stuttgart', 6, 'Düsseldorf', 7, 'Dortmund', 8, 'Essen', 9, 'Leipzig',
      10, 'Bremen', 11, 'Dresden', 12, 'Hannover', 13, 'Nürnberg', 14, 'Duisburg',
      15, 'Bochum', 16, 'Wuppertal', 17, 'Bielefeld', 18, 'Bonn', 19, 'Münster',
      20, 'Karlsruhe', 21, 'Mannheim', 22, 'Augsburg', 23, 'Wiesbaden',
      24, 'Mönchengladbach', 25, 'Wien', 26, 'Zürich', 'Salzburg');
    LAND = DECODE(ORTNR, 25, 'A', 26, 'CH', 27, 'A', 'D');

    UMSATZ = NULL;
    IF (MOD(I, 50) <> 0) THEN
      UMSATZ = MOD(I * 1993, 1000000) / 100.0;
    STUFE = MOD(I, 7);
    VORWAHL = 200 + MOD(I * 7, 800);
    RUFNR = 100000 + MOD(I * 1979, 900000);
    BEMERKUNG = NULL;
    IF (MOD(I, 10) = 0) THEN
      BEMERKUNG = 'Stammkunde, Rabattstufe ' || STUFE || '. Bitte vor Lieferung anrufen.';
    SEIT = CAST('01.01.1995' AS DATE) + MOD(I * 53, 10950) + MOD(I * 1931, 86400) / 86400.0;

    INSERT INTO KUNDEN (KDNR, NAME, VORNAME, STRASSE, PLZ, ORT, LAND, TELEFON,
                        GEBURTSTAG, KUNDESEIT, UMSATZ, RABATT, BONITAET, BEMERKUNG,
                        AENDBED, AENDDATUM)
      VALUES (:I, :NAME, :VORNAME, :STRASSE, :PLZ, :ORT, :LAND,
              '0' || :VORWAHL || ' ' || :RUFNR,
              CAST('01.01.1940' AS DATE) + MOD(:I * 389, 22000),
              :SEIT, :UMSATZ, MOD(:I, 7) * 2.5, MOD(:I * 3, 6) + 1, :BEMERKUNG,
              'DEMO', :SEIT);
    I = I + 1;
  END
END^
SET TERM ; ^
