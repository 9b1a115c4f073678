function tf = ends_with (text, suffix)
  % True when text ends with suffix (Octave prefixes errors with the module name).
  tf = ischar (text) && numel (text) >= numel (suffix) && ...
       strcmp (text(end - numel (suffix) + 1:end), suffix);
end
