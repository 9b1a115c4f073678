function [folder, base] = cfs_split_path (file)
  % The folder of a file's name ('' for none) and the rest, split at the
  % last separator by position, so that a name of any bytes splits (the
  % regular expressions behind fileparts refuse a name that is not valid
  % UTF-8).
  seps = file == '/';
  if (ispc ())
    seps = seps | file == '\';
  end
  at = find (seps, 1, 'last');
  if (isempty (at))
    folder = '';
    base = file;
  else
    folder = file(1:at - 1);
    if (at == 1)
      folder = file(1);
    end
    base = file(at + 1:end);
  end
end
