function d = cfs_created (date, time)
  % The creation stamp as a datenum: the file stores the date as DD/MM/YY
  % and the time as HH:MM:SS, in local time. NaN when they do not parse.
  % A date of months 1 to 12 is counted here, as datenum counts it (days
  % from the year 0, then the time as a fraction of a day), which costs a
  % tenth of a call of datenum; any other goes to datenum.
  dmy = sscanf (date, '%d/%d/%d');
  hms = sscanf (time, '%d:%d:%d');
  if (numel (dmy) ~= 3 || numel (hms) ~= 3)
    d = NaN;
    return;
  end
  year = dmy(3) + 1900 + 100 * (dmy(3) < 70);
  month = dmy(2);
  if (month < 1 || month > 12)
    d = datenum (year, month, dmy(1), hms(1), hms(2), hms(3));
    return;
  end
  % Days before the month, in a year counted from March, so that a leap
  % day ends the year before.
  before = [306 337 0 31 61 92 122 153 184 214 245 275];
  y = year - (month < 3);
  day = dmy(1) + before(month) + 60 + 365 * y + floor (y / 4) - floor (y / 100) + floor (y / 400);
  d = day + (hms(1) + (hms(2) + hms(3) / 60) / 60) / 24;
end

%!test
%! % Against datenum, across leap days, centuries and the two-digit years'
%! % turn, with a time; unparsable stamps are NaN.
%! cases = {
%!   '01/01/70', '00:00:00'
%!   '31/12/69', '23:59:59'
%!   '29/02/00', '12:30:15'
%!   '28/02/01', '06:00:01'
%!   '01/03/04', '00:00:59'
%!   '25/12/24', '19:50:00'
%!   '31/01/99', '00:01:00'
%!   '30/04/50', '18:45:30'
%!   '31/02/23', '01:02:03'
%!   '00/07/10', '24:00:00'
%!   '15/13/10', '10:00:00'
%!   '15/00/10', '10:00:00'
%! };
%! for i = 1:rows (cases)
%!   dmy = sscanf (cases{i, 1}, '%d/%d/%d');
%!   hms = sscanf (cases{i, 2}, '%d:%d:%d');
%!   year = dmy(3) + 1900 + 100 * (dmy(3) < 70);
%!   want = datenum (year, dmy(2), dmy(1), hms(1), hms(2), hms(3));
%!   assert (cfs_created (cases{i, :}) == want, sprintf ('%s %s', cases{i, :}));
%! end
%! assert (isnan (cfs_created ('1/2', '10:00:00')));
%! assert (isnan (cfs_created ('01/02/03', '')));
