function d = cfs_created (date, time)
  % The creation stamp as a datenum: the file stores the date as DD/MM/YY
  % and the time as HH:MM:SS, in local time. NaN when they do not parse.
  dmy = sscanf (date, '%d/%d/%d');
  hms = sscanf (time, '%d:%d:%d');
  if (numel (dmy) ~= 3 || numel (hms) ~= 3)
    d = NaN;
    return;
  end
  year = dmy(3) + 1900 + 100 * (dmy(3) < 70);
  d = datenum (year, dmy(2), dmy(1), hms(1), hms(2), hms(3));
end
