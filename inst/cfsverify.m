function report = cfsverify (file)
  % CFSVERIFY  Check every stored byte of a CFS data file against its checksums.
  %
  %   report = cfsverify(file)
  %   cfsverify(file)
  %
  %   Checks every page of the file's database (SQLite's check of its
  %   structure, pages no read touches included), then reads every byte of
  %   every section, and every description and value, in pieces of at most
  %   1 MiB (the file is never read into memory whole), and returns a
  %   struct:
  %     file       the name given
  %     version    the file's format version (1: written by 0.2.0; 2)
  %     checksums  true when every section and description carries
  %                checksums (every file of version 2, and a file of
  %                version 1 whose edits gave each section sums); false
  %                otherwise: bytes without sums cannot be checked
  %     summed     how much of the file carries checksums: 'all', 'some'
  %                (a file of version 1 whose edits gave the sections they
  %                changed checksums, the others have none) or 'none'; 'not
  %                known' for a file of version 1 when the library cannot
  %                tell (one without the file-checks operation)
  %     structure  'sound' when every page passes the check of the file's
  %                structure, 'damaged' when one fails it, 'not checked'
  %                when the library cannot check every page
  %     damaged(k) one entry per damage found, empty when all is well:
  %                section (its number, from 1; [] for damage to the
  %                file's structure), channels (the numbers, from 0, of
  %                the channels with bytes in a damaged piece, all of them
  %                when the section's descriptions are damaged, [] for the
  %                structure), what ('structure', 'samples' or
  %                'descriptions'); a damaged structure comes first
  %   With no output argument it prints a summary instead.
  %
  %   A file whose structure is damaged is damaged even where every read
  %   succeeds: its sections may still read whole, but an edit refuses the
  %   file, and what the damaged pages hold may be lost.
  %
  %   Damage to the file's own descriptions (its channels, variables and
  %   comment) makes the file refused when it is opened: cfsverify then
  %   fails with tolvexan:open, as cfsinfo and cfsread do.
  %
  %   Errors have identifiers tolvexan:...: tolvexan:badArgument for a
  %   file name that is not a text, tolvexan:open for a file that is
  %   missing, not of this library or damaged in its descriptions,
  %   tolvexan:read for a refusal of another kind while reading.
  %
  %   Example:
  %     r = cfsverify('recording.cfs');
  %     if (isempty(r.damaged))
  %       disp('every byte checked');
  %     elseif (strcmp(r.structure, 'damaged'))
  %       disp('the file is damaged in its structure');
  %     else
  %       fprintf('section %d is damaged\n', [r.damaged.section]);
  %     end
  %     if (~r.checksums)
  %       fprintf('checksums: %s\n', r.summed);
  %     end
  %
  %   See also CFSREAD, CFSINFO.
  if (nargin ~= 1)
    error ('tolvexan:badArgument', 'usage: report = cfsverify (file)');
  end
  h = cfs_open (file, 0);
  closer = onCleanup (@() cfs_close (h));
  [version, sums, pages, code] = cfs_native_call ('checks', file, h);
  if (code < 0)
    cfs_fail ('read', 'verify', file, code);
  end
  if (isempty (version))
    % A library without the file-checks operation: the format version is
    % the database header's user version, bytes 60 to 63, big-endian, and
    % every file of version 2 carries checksums.
    version = header_version (file);
    if (version >= 2)
      sums = 1;
    end
  end
  summed = {'none', 'all', 'some'};
  if (isempty (sums))
    summed = 'not known';
  else
    summed = summed{sums + 1};
  end
  if (isempty (pages))
    structure = 'not checked';
  elseif (pages == 0)
    structure = 'sound';
  elseif (pages == -3)
    structure = 'damaged';
  else
    cfs_fail ('read', 'verify', file, pages);
  end
  % The check's refusal, recorded for operation 25, is let go here.
  library_refused (file);

  [nchan, ~, ndsvars, nsect] = tolvexan ('cfsGetFileInfo', h);
  spacing = zeros (1, nchan);
  width = zeros (1, nchan);
  for c = 0:nchan-1
    [~, ~, ~, type, ~, spacing(c+1), ~] = tolvexan ('cfsGetFileChan', h, c);
    width(c+1) = cfs_width (type);
  end
  vtypes = zeros (1, ndsvars);
  vsizes = zeros (1, ndsvars);
  for v = 0:ndsvars-1
    [vsizes(v+1), vtypes(v+1), ~, ~] = tolvexan ('cfsGetVarDesc', h, v, 1);
  end
  library_refused (file);
  damaged = struct ('section', {}, 'channels', {}, 'what', {});
  if (strcmp (structure, 'damaged'))
    damaged(end+1) = struct ('section', [], 'channels', [], 'what', 'structure');
  end
  piece = 2^20;
  for s = 1:nsect
    failed = false;
    % The section's descriptions: size, flags, channels, variables.
    bytes = tolvexan ('cfsGetDSSize', h, s);
    failed = failed || bytes < 0;
    [~] = tolvexan ('cfsDSFlags', h, s, 0);
    starts = zeros (1, nchan);
    points = zeros (1, nchan);
    for c = 0:nchan-1
      [starts(c+1), points(c+1), ~, ~, ~, ~] = tolvexan ('cfsGetDSChan', h, c, s);
    end
    for v = 0:ndsvars-1
      [~] = tolvexan ('cfsGetVarVal', h, v, 1, s, vtypes(v+1), vsizes(v+1));
    end
    failed = library_refused (file) || failed;
    if (failed)
      damaged(end+1) = struct ('section', s, 'channels', 0:nchan-1, 'what', 'descriptions');
      continue;
    end
    % The bytes, in pieces of 1 MiB read as int16; a piece of an odd
    % count also takes the byte before it (or, at the start, ends with
    % two reads). A section of one byte has no 2-byte element to read.
    hit = false (1, nchan);
    bad = false;
    for at = 0:piece:bytes-1
      n = min (piece, bytes - at);
      if (mod (n, 2) == 0)
        reads = [at n];
      elseif (at > 0)
        reads = [at-1 n+1];
      elseif (n > 1)
        reads = [0 n-1; n-2 2];
      else
        reads = zeros (0, 2);
      end
      for i = 1:rows (reads)
        from = reads(i, 1);
        count = reads(i, 2);
        evalc ('[~] = tolvexan (''cfsReadData'', h, s, from, count / 2, 2);');
        if (library_refused (file))
          bad = true;
          past = starts + max (0, points - 1) .* spacing + width;
          hit = hit | (points > 0 & starts < from + count & past > from);
        end
      end
    end
    if (bad)
      damaged(end+1) = struct ('section', s, 'channels', find (hit) - 1, 'what', 'samples');
    end
  end
  r = struct ('file', file, 'version', version, 'checksums', strcmp (summed, 'all'), ...
               'summed', summed, 'structure', structure);
  r.damaged = damaged;
  if (nargout > 0)
    report = r;
    return;
  end
  switch (summed)
    case 'all'
      carries = 'with checksums';
    case 'some'
      carries = 'with checksums on some sections only: the bytes of the others cannot be checked';
    case 'none'
      carries = 'without checksums: its bytes cannot be checked';
    otherwise
      carries = 'checksums not known: the library cannot tell which sections carry them';
  end
  fprintf ('%s: version %d, %s; %d sections\n', file, version, carries, nsect);
  switch (structure)
    case 'damaged'
      fprintf ('  structure damaged: pages of the file fail the check of its structure\n');
    case 'not checked'
      fprintf ('  structure not checked: the library cannot check every page\n');
  end
  if (isempty (damaged))
    fprintf ('  no damage found\n');
  end
  for d = damaged(! strcmp ({damaged.what}, 'structure'))
    fprintf ('  section %d damaged (%s), channels %s\n', d.section, d.what, ...
             mat2str (d.channels));
  end
end

function version = header_version (file)
  % The format version in the database header (0 when it cannot be read).
  version = 0;
  fid = fopen (file, 'r');
  if (fid >= 0)
    fseek (fid, 60, 'bof');
    b = fread (fid, 4, 'uint8=>double');
    fclose (fid);
    if (numel (b) == 4)
      version = b' * [2^24; 2^16; 2^8; 1];
    end
  end
end

function refused = library_refused (file)
  % Whether the library recorded a refusal since it was last asked; only
  % damage (-3, -12) is expected here, anything else is an error.
  [r, ~, ~, code] = tolvexan ('cfsFileError');
  refused = r == 1;
  if (refused && code ~= -3 && code ~= -12)
    cfs_fail ('read', 'verify', file, code);
  end
end

function w = cfs_width (type)
  % The bytes of one element of a sample type code (0 for others).
  widths = [0 2 2 4 4 8];
  if (type >= 2 && type <= 6)
    w = widths(type);
  else
    w = 0;
  end
end
